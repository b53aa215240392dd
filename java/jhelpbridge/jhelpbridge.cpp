// jhelpbridge.dll: one call of the help engine for a Java application,
// through the class library's help call, which never hands a missing help
// file to the engine.
#include <jni.h>

#include "jnibridge.h"
#include "pxhelp.h"

namespace {

// The data the command takes: the number, the text, or nothing. Commands
// not named here get 0: their data would be an address, which a Java int
// cannot give.
ULONG_PTR DataFor(UINT command, jint number, const char* text) {
  switch (command) {
    case HELP_CONTEXT:
    case HELP_SETINDEX:
    case HELP_CONTEXTPOPUP:
      return (ULONG_PTR)(DWORD)number;
    case HELP_KEY:
    case HELP_COMMAND:
    case HELP_PARTIALKEY:
      return (ULONG_PTR)text;
    default:
      return 0;
  }
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_util_WinHelp_nativeWinHelpCall(JNIEnv* env, jobject,
                                                                               jint command, jint number,
                                                                               jstring text, jstring helpFile,
                                                                               jint, jint) {
  if (!helpFile) return JNI_FALSE;
  jbridge::Utf file(env, helpFile), data(env, text);
  return PxHelp(nullptr, file.get(), (UINT)command, DataFor((UINT)command, number, data.get())) ? JNI_TRUE
                                                                                                : JNI_FALSE;
}

}  // extern "C"
