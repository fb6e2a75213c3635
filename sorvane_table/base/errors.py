"""The tool's own errors: what the user can put right (a setting, a folder,
a build, a cluster). Every one derives from ToolError; the command line
reports them in one line with exit status 2."""


class ToolError(Exception):
    """Base class of every error the tool reports without a traceback."""


class SettingsRefused(ToolError):
    """Settings under which a run could not place a single bet."""


class FolderError(ToolError):
    """A folder the tool has to write to (output, data or outbox) but cannot."""


class EngineMissing(ToolError):
    """The built modules are not where the tool looks for them."""


class ClusterUnavailable(ToolError):
    """The Dask cluster cannot be used: the package is missing or the
    scheduler does not answer."""


class InstallError(ToolError):
    """The stand-in host page cannot be copied or the installer failed on it."""


# The exact odds: a setting whose chain cannot be had says why, beside the
# measured odds, instead of ending the command.


class NoExactOdds(ToolError):
    """The exact odds of a setting cannot be worked out; the message says why."""


class NotExact(NoExactOdds):
    """These settings cannot be followed to the cent by the chain."""


class ChainError(NoExactOdds):
    """The chain cannot be solved to the precision asked for."""


class TooManyStates(ChainError):
    """The chain is larger than the calculation allows."""


class KernelDeclines(NotExact):
    """The native chain kernel cannot answer these settings (it is not built,
    or they need Python's own number semantics): the reference solver can."""


class KernelMissing(KernelDeclines):
    """The native chain kernel is not built."""


class TooWide(ChainError):
    """The chain's blocks of states that reach each other are so wide that
    LU would fill them beyond the time and memory allowed."""
