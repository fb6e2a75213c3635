"""The four texts that the installer adds to the host's page and script, and
the anchors it adds them after, written out character for character."""

CODE1 = "\n" + " " * 44 + '<option value="Sorvane">Sorvane</option>\n'
CODE2 = (
    "  \n"
    '                                    <div id="sorvane_progression_container" class="hidden">\n'
    '                                        <div class="input-row">\n'
    '                                          <input type="text" id="sorvane_progression" '
    'name="sorvane_progression" placeholder="Enter multiplier (e.g. 37, 2, 5)">\n'
    "                                        </div>       \n"
)
CODE3 = "\ntoggleSorvaneOptions();\n"
CODE4 = (
    "\n"
    "function toggleSorvaneOptions() {\n"
    "    var strategyDropdown = document.getElementById('option_menu_strategy');\n"
    "    var SorvaneProgContainer = document.getElementById('sorvane_progression_container'); \n"
    "    var SorvaneProg = document.getElementById('sorvane_progression'); \n"
    "    \n"
    "    // Event listener for strategy selection\n"
    "    strategyDropdown.addEventListener('change', function () {\n"
    "        if (this.value === 'Sorvane') {\n"
    "            SorvaneProgContainer.classList.remove('hidden');     \n"
    "        } else {\n"
    "            SorvaneProgContainer.classList.add('hidden'); \n"
    '            SorvaneProg.value = "";\n'
)

ANCHOR1 = '<option value="Tessaly">Tessaly</option> '
ANCHOR2 = " " * 40 + (
    '<input type="number" id="orbenne_center_input" name="orbenne_center" '
    'placeholder="Your lucky number" min="1" max="36">'
)
ANCHOR3 = "togglePelloweOptions();"
ANCHOR4 = 'orbenneInput.value = "";'
