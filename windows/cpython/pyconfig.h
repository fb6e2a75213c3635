/* The configuration of CPython 3.12 on 64-bit Windows (x64), for building
 * extension modules for python312.dll with a cross compiler.
 *
 * It stands in for the interpreter's own pyconfig.h and is used with the
 * other public headers of CPython 3.12 (Include/ and Include/cpython/ of any
 * 3.12 installation: they are the same on every platform). Each value below
 * is a fact of the Windows x64 build that those headers test; only what they
 * test is defined here.
 *
 *  - The data model is LLP64 (Microsoft's x64 ABI): int and long are 32 bits,
 *    long long, pointers and size_t are 64 bits, wchar_t is 16 bits (UTF-16).
 *  - MS_WINDOWS, MS_WIN32 and MS_WIN64 name the platform; the headers select
 *    the Windows branches (no <unistd.h>, the Windows error functions of
 *    pyerrors.h, the ';' path separator of osdefs.h) on them.
 *  - Py_ssize_t is the 64-bit signed integer: the headers take it from here
 *    (HAVE_PY_SSIZE_T), as Windows has no ssize_t. On Linux it is `long`; on
 *    Windows `long long`. Py_hash_t follows it (pyport.h).
 *  - The interpreter is a DLL, python312.dll (Py_ENABLE_SHARED) and the
 *    compiler knows __declspec (HAVE_DECLSPEC_DLL): pyport.h and exports.h
 *    then declare every API function and datum __declspec(dllimport) and
 *    the module's PyInit_ function __declspec(dllexport).
 *  - Threads are Windows threads (NT_THREADS): the thread-specific storage
 *    key of cpython/pythread.h is a DWORD (unsigned long), not a pthread key.
 *  - Doubles are IEEE 754 little-endian; there is no big-endian word order.
 *  - A release build: neither Py_DEBUG nor Py_REF_DEBUG nor Py_TRACE_REFS,
 *    whose object layouts differ; pymalloc and doc strings are in.
 */
#ifndef Py_CONFIG_H
#define Py_CONFIG_H

#if !defined(_WIN64) || !defined(__x86_64__) && !defined(_M_X64) && !defined(_M_AMD64)
#error "this configuration is CPython's on 64-bit Windows (x64) only"
#endif

#include <limits.h>

/* The platform. */
#define MS_WIN64
#define MS_WIN32
#define MS_WINDOWS
#ifndef NT_THREADS
#define NT_THREADS
#endif
#define WITH_THREAD

/* Linkage against python312.dll. */
#define Py_ENABLE_SHARED 1
#define HAVE_DECLSPEC_DLL

/* Sizes and alignments of the LLP64 data model. */
#define SIZEOF_SHORT 2
#define SIZEOF_INT 4
#define SIZEOF_LONG 4
#define SIZEOF_LONG_LONG 8
#define SIZEOF_VOID_P 8
#define SIZEOF_SIZE_T 8
#define SIZEOF_TIME_T 8
#define SIZEOF_OFF_T 4
#define SIZEOF_FPOS_T 8
#define SIZEOF_WCHAR_T 2
#define SIZEOF_FLOAT 4
#define SIZEOF_DOUBLE 8
#define SIZEOF__BOOL 1
#define SIZEOF_HKEY 8
#define ALIGNOF_SIZE_T 8
#define ALIGNOF_MAX_ALIGN_T 8

/* Py_ssize_t, as pyport.h asks the platform to give it. */
typedef long long Py_ssize_t;
#define PY_SSIZE_T_MAX LLONG_MAX
#define HAVE_PY_SSIZE_T 1

/* Headers and types the system has. */
#define HAVE_STDDEF_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_WCHAR_H 1
#define HAVE_USABLE_WCHAR_T 1
#define HAVE_LONG_LONG 1

/* Floating point. */
#define DOUBLE_IS_LITTLE_ENDIAN_IEEE754 1

/* The release build's features. */
#define WITH_PYMALLOC 1
#define WITH_DOC_STRINGS 1

#endif /* Py_CONFIG_H */
