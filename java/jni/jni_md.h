/* The machine-dependent part of the JNI types for 32-bit Windows: natives
   are stdcall, jint is a 32-bit long, jlong a 64-bit integer. */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

/* The bridges export their natives by .def file, decorated as the Java
   runtime looks them up; nothing else is exported. */
#ifdef JNI_EXPORTS_BY_DEF
#define JNIEXPORT
#else
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
