"""The tool's own errors: what the user can put right (a folder, a build, a
setting). The command line reports them in one line with exit status 2."""


class ToolError(Exception):
    """Base class of every error the tool reports without a traceback."""
