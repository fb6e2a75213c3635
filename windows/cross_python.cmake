# CPython 3.12 for 64-bit Windows, for a cross build that has no Windows
# interpreter to ask: the parts FindPython3 would give a native build,
# made from the project's own description of python312.dll.
#
#  - Headers: CPython 3.12's public headers, which are the same on every
#    platform, taken from the interpreter that runs the build (its include
#    folder, or SORVANE_PYTHON_HEADERS), with the platform's pyconfig.h
#    replaced by windows/cpython/pyconfig.h. They are copied into the build
#    folder: Python.h includes "pyconfig.h" from its own folder first.
#  - Linking: an import library for python312.dll, made by dlltool from
#    windows/python312.def, the API functions and data the modules use.
#  - Python3_add_library(NAME MODULE [WITH_SOABI] ...), as FindPython3 has it
#    for a Windows target: NAME.pyd, or NAME.cp312-win_amd64.pyd with
#    WITH_SOABI (the first of the suffixes CPython 3.12 on x64 imports).

find_package(Python3 3.12 REQUIRED COMPONENTS Interpreter)

# Source files named from the checkout's top (capi/boundary.cpp) wherever it
# lies: in the traceback entries the modules add, and for the same DLL from
# the same sources in any folder.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")

set(SORVANE_PYTHON_HEADERS "" CACHE PATH
    "CPython 3.12's public headers (its Include folder); by default the running interpreter's")
set(headers "${SORVANE_PYTHON_HEADERS}")
if(NOT headers)
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" -c "import sysconfig; print(sysconfig.get_path('include'))"
    OUTPUT_VARIABLE headers OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
file(STRINGS "${headers}/patchlevel.h" minor REGEX "^#define PY_MINOR_VERSION[ \t]+12$")
if(NOT minor)
  message(FATAL_ERROR "${headers} holds no CPython 3.12 headers (set SORVANE_PYTHON_HEADERS)")
endif()

set(include "${CMAKE_BINARY_DIR}/cpython-win_amd64/include")
file(REMOVE_RECURSE "${include}")
file(COPY "${headers}/" DESTINATION "${include}"
     PATTERN "pyconfig.h" EXCLUDE PATTERN "internal" EXCLUDE)
configure_file("${PROJECT_SOURCE_DIR}/windows/cpython/pyconfig.h" "${include}/pyconfig.h" COPYONLY)

set(import_library "${CMAKE_BINARY_DIR}/libpython312.dll.a")
add_custom_command(
  OUTPUT "${import_library}"
  COMMAND "${CMAKE_DLLTOOL}" --input-def "${PROJECT_SOURCE_DIR}/windows/python312.def"
          --dllname python312.dll --output-lib "${import_library}"
  DEPENDS "${PROJECT_SOURCE_DIR}/windows/python312.def"
  COMMENT "Import library for python312.dll")
add_custom_target(python312_import_library DEPENDS "${import_library}")

add_library(python312 INTERFACE)
target_include_directories(python312 SYSTEM INTERFACE "${include}")
target_link_libraries(python312 INTERFACE "${import_library}")
add_dependencies(python312 python312_import_library)
add_library(Python3::Module ALIAS python312)

function(Python3_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MODULE;WITH_SOABI" "" "")
  if(NOT arg_MODULE)
    message(FATAL_ERROR "Python3_add_library(${name}): the Windows cross build makes modules only")
  endif()
  add_library(${name} MODULE ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE Python3::Module)
  add_dependencies(${name} python312_import_library)
  set(suffix ".pyd")
  if(arg_WITH_SOABI)
    set(suffix ".cp312-win_amd64.pyd")
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "${suffix}")
endfunction()

# The tools and headers of this build, for tools/windows/check_build.py.
file(WRITE "${CMAKE_BINARY_DIR}/windows-build.json"
     "{\"cxx\": \"${CMAKE_CXX_COMPILER}\", \"nm\": \"${CMAKE_NM}\", \"objdump\": \"${CMAKE_OBJDUMP}\",
     \"include\": \"${include}\"}\n")
