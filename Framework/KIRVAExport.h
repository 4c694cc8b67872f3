// What each of the suite's shared libraries shows to the programs that link it. The
// libraries are built with hidden visibility: only the classes and functions marked with
// their library's macro are exported, so applications see the public surface and nothing
// that happens to have external linkage inside a library.
//
// Every class and free function declared in a library's headers carries the macro of that
// library: KIRVA_FRAMEWORK_API (Framework/), KIRVA_SERVER_API (KRVAServer/),
// KIRVA_DAYS_API (KRVADays/), KIRVA_QT_API (Qt/), KIRVA_WIN32_API (Win32/). The build
// defines KIRVA_BUILDING_<LIB> for the library being built (tests/package's CheckExports
// keeps the headers marked).
#pragma once

#if defined(_WIN32)
// Windows DLLs export through dllexport/dllimport, which only a build of the suite as DLLs
// asks for (KIRVA_SHARED_LIBS, which its targets hand on to the programs that link them);
// static libraries and sources compiled straight into a program need neither.
#if defined(KIRVA_SHARED_LIBS)
#define KIRVA_EXPORT __declspec(dllexport)
#define KIRVA_IMPORT __declspec(dllimport)
#else
#define KIRVA_EXPORT
#define KIRVA_IMPORT
#endif
#else
#define KIRVA_EXPORT __attribute__((visibility("default")))
#define KIRVA_IMPORT __attribute__((visibility("default")))
#endif

#if defined(KIRVA_BUILDING_FRAMEWORK)
#define KIRVA_FRAMEWORK_API KIRVA_EXPORT
#else
#define KIRVA_FRAMEWORK_API KIRVA_IMPORT
#endif

#if defined(KIRVA_BUILDING_SERVER)
#define KIRVA_SERVER_API KIRVA_EXPORT
#else
#define KIRVA_SERVER_API KIRVA_IMPORT
#endif

#if defined(KIRVA_BUILDING_DAYS)
#define KIRVA_DAYS_API KIRVA_EXPORT
#else
#define KIRVA_DAYS_API KIRVA_IMPORT
#endif

#if defined(KIRVA_BUILDING_QT)
#define KIRVA_QT_API KIRVA_EXPORT
#else
#define KIRVA_QT_API KIRVA_IMPORT
#endif

#if defined(KIRVA_BUILDING_WIN32)
#define KIRVA_WIN32_API KIRVA_EXPORT
#else
#define KIRVA_WIN32_API KIRVA_IMPORT
#endif
