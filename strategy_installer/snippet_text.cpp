#include "snippet_text.hpp"

#include <initializer_list>
#include <string_view>

namespace plenvik {

namespace {

// One line of a snippet: `lead` blanks, the text, `trail` blanks, a line feed.
struct Line {
    std::size_t lead;
    std::string_view text;
    std::size_t trail;
};

std::string assemble(std::initializer_list<Line> lines) {
    std::string out;
    for (const Line& line : lines) {
        out.append(line.lead, ' ');
        out.append(line.text);
        out.append(line.trail, ' ');
        out.push_back('\n');
    }
    return out;
}

// The Sorvane option of the strategy menu.
std::string code1() {
    return assemble({
        {0, "", 0},
        {44, R"(<option value="Sorvane">Sorvane</option>)", 0},
    });
}

// The hidden progression input. It opens two elements and closes only the
// inner one: the repeated line after it closes the container.
std::string code2() {
    return assemble({
        {2, "", 0},
        {36, R"(<div id="sorvane_progression_container" class="hidden">)", 0},
        {40, R"(<div class="input-row">)", 0},
        {42,
         R"html(<input type="text" id="sorvane_progression" name="sorvane_progression" placeholder="Enter multiplier (e.g. 37, 2, 5)">)html",
         0},
        {40, "</div>", 7},
    });
}

// The call of the toggle function.
std::string code3() {
    return assemble({
        {0, "", 0},
        {0, "toggleSorvaneOptions();", 0},
    });
}

// The toggle function. It ends inside three open blocks (the else block, the
// listener with its addEventListener call, the function): the three repeated
// lines after it close them.
std::string code4() {
    return assemble({
        {0, "", 0},
        {0, "function toggleSorvaneOptions() {", 0},
        {4, "var strategyDropdown = document.getElementById('option_menu_strategy');", 0},
        {4, "var SorvaneProgContainer = document.getElementById('sorvane_progression_container');",
         1},
        {4, "var SorvaneProg = document.getElementById('sorvane_progression');", 1},
        {4, "", 0},
        {4, "// Event listener for strategy selection", 0},
        {4, "strategyDropdown.addEventListener('change', function () {", 0},
        {8, "if (this.value === 'Sorvane') {", 0},
        {12, "SorvaneProgContainer.classList.remove('hidden');", 5},
        {8, "} else {", 0},
        {12, "SorvaneProgContainer.classList.add('hidden');", 1},
        {12, R"(SorvaneProg.value = "";)", 0},
    });
}

}  // namespace

std::string anchor_text(std::size_t n) {
    switch (n) {
        case 1: return R"(<option value="Tessaly">Tessaly</option> )";
        case 2:
            return std::string(40, ' ') +
                   R"(<input type="number" id="orbenne_center_input" name="orbenne_center" placeholder="Your lucky number" min="1" max="36">)";
        case 3: return "togglePelloweOptions();";
        default: return R"(orbenneInput.value = "";)";
    }
}

std::string snippet_text(std::size_t n) {
    switch (n) {
        case 1: return code1();
        case 2: return code2();
        case 3: return code3();
        default: return code4();
    }
}

}  // namespace plenvik
