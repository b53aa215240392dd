// jtokens.dll: the native methods of the Java printout tokenizer, over the
// printout parser built into this library.
#include <jni.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "apdi.h"
#include "iterators.h"
#include "jnibridge.h"
#include "parsetree.h"
#include "precondition.h"

using jbridge::HandleTable;
using jbridge::ToJava;
using jbridge::Utf;

#ifndef JTOKENS_BUILD_TAG
// getVersion joins this to its own text as an adjacent string literal, so a build that defines its
// own tag must pass a quoted string.
#define JTOKENS_BUILD_TAG "tellarc"
#endif

namespace {

// Each handle is registered with one of these, and every lookup names the kind it expects. A front
// end's number passed as an iterator is therefore refused rather than cast to the wrong class. A
// handle must be added under the kind whose class its lookups and deletes use.
enum Kind { FRONT_END = 1, PARSED_PRINTOUT = 2, PARAM_ITERATOR = 3, SET_ITERATOR = 4 };

// The numbers Java keeps in its int fields are the objects' addresses, which FreeIterator and
// nativeDone cast back to pointers. A number coming from Java is looked up here before it is used
// as a pointer.
HandleTable handles;
// The outcome of the last parse, shared by every tokenizer of the process.
APDI_ParseResult parseResult;

const char kNotUsed[] = "Not used method called in jtokens.dll";

// A parser precondition the Java side broke: reported as the parser reports
// it, and thrown to Java as an IllegalStateException with the same text
// instead of ending the virtual machine; the operation is not carried out.
bool Require(JNIEnv* env, bool holds, const char* expression, int line) {
  if (holds) return true;
  std::string report = std::string(APDI_ModuleName(__FILE__)) + " line " + std::to_string(line) +
                       ": Failed precondition '" + expression + "'";
  std::cerr << report << std::endl;
  std::cerr.flush();
  // This leaves a Java exception pending but does not leave the C++ function, so a caller that
  // gets false must return at once without further work.
  jbridge::Throw(env, "java/lang/IllegalStateException", report.c_str());
  return false;
}
// The condition is quoted as it is written at the call, blanks included: `isReset ( )` appears in
// the message with its blanks. The tests compare that text, so reformatting a call changes what
// they see.
#define REQUIRE(env, condition) Require(env, (condition), #condition, __LINE__)

// Any iterator this library handed out; both kinds step and reset alike.
Vexa_APDI_Iterator* AnyIterator(JNIEnv* env, jint handle) {
  // An unknown number matches neither kind and falls through to the refusal. Each lookup uses the
  // concrete class and lets the compiler convert to the base, so the two kinds cannot be mixed up.
  int kind = handles.KindOf(handle);
  if (kind == PARAM_ITERATOR) return handles.As<APDI_ParamIterator>(handle, kind);
  if (kind == SET_ITERATOR) return handles.As<APDI_ParamSetIterator>(handle, kind);
  jbridge::RefuseHandle(env, "iterator");
  return nullptr;
}

// A parameter iterator positioned on a token, or null (refused or reported).
APDI_ParamIterator* Readable(JNIEnv* env, jint handle) {
  APDI_ParamIterator* iterator = handles.As<APDI_ParamIterator>(handle, PARAM_ITERATOR);
  if (!iterator) {
    jbridge::RefuseHandle(env, "parameter iterator");
    return nullptr;
  }
  // The checks stop at the first that fails, so only one exception is thrown. A freshly connected
  // iterator is still reset and fails the second check: nativeHasMoreElements has to step it onto
  // a token before anything can be read.
  if (!REQUIRE(env, iterator->isConnected()) || !REQUIRE(env, !iterator->isReset ( )) ||
      !REQUIRE(env, !iterator->isDone ( )))
    return nullptr;
  return iterator;
}

// Null means an exception is already pending, so the callers return without touching the object's
// fields.
Vexa_APDI* FrontEnd(JNIEnv* env, jint handle) {
  Vexa_APDI* frontEnd = handles.As<Vexa_APDI>(handle, FRONT_END);
  if (!frontEnd) jbridge::RefuseHandle(env, "printout parser");
  return frontEnd;
}

// A token without text becomes a Java null, since NewStringUTF needs a real string.
jstring NewString(JNIEnv* env, const char* text) { return text ? env->NewStringUTF(text) : nullptr; }

// Zero, a number already freed and one of another kind match neither removal, so they are ignored
// without an exception. The handle leaves the table before the object is deleted, and the delete
// names the class it was registered as.
void FreeIterator(jint handle) {
  if (handles.Remove(handle, PARAM_ITERATOR))
    delete (APDI_ParamIterator*)(INT_PTR)handle;
  else if (handles.Remove(handle, SET_ITERATOR))
    delete (APDI_ParamSetIterator*)(INT_PTR)handle;
}

// The iterator a tokenizer holds goes before it gets a new one.
void ReplaceIterator(JNIEnv* env, jobject self, Vexa_APDI_Iterator* iterator, int kind) {
  // The callers create the new iterator before the old one is freed here, so the two have
  // different addresses and Java's copy of the old number does not name the new iterator.
  FreeIterator(jbridge::GetInt(env, self, "iteratorPtr"));
  jbridge::SetInt(env, self, "iteratorPtr", handles.Add(iterator, kind));
}

// Reads the rest of the stream with each double quote turned into '$'. One character replaces one,
// so the lines and columns the parser reports still fit the file.
std::string ReadAlarmText(std::istream& in) {
  std::string text;
  char piece[3000];
  // The loop goes by the bytes read, not the stream state, because the last short read sets the
  // fail bit although it delivered data. A text of 7000 bytes comes as 2999, 2999 and 1002 bytes,
  // and the next read yields 0 and ends the loop.
  while (in.read(piece, 2999), in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i)
      if (piece[i] == '"') piece[i] = '$';
    // The piece has no terminating zero, so its length must be given.
    text.append(piece, (size_t)in.gcount());
  }
  return text;
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_getVersion(JNIEnv* env, jobject) {
  return env->NewStringUTF("Orvel 1.1 1998-11-30 " JTOKENS_BUILD_TAG);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_invokeParser(JNIEnv* env, jobject self,
                                                                                     jstring model,
                                                                                     jstring printout,
                                                                                     jint option) {
  Vexa_APDI* frontEnd = new Vexa_APDI;
  APDI_ParsedPrintout* parsed = new APDI_ParsedPrintout;
  // Both handles are stored before anything can fail, so nativeDone can free the objects after an
  // unsuccessful parse too. The stores overwrite the fields without freeing what they named, which
  // is why nativeDone belongs between two parses on one tokenizer.
  jbridge::SetInt(env, self, "apdiPtr", handles.Add(frontEnd, FRONT_END));
  jbridge::SetInt(env, self, "parsedPrintoutPtr", handles.Add(parsed, PARSED_PRINTOUT));

  Utf modelName(env, model), printoutName(env, printout);
  std::string modelFile = modelName.null() ? std::string() : modelName.get();
  // A null model is not loaded and ends like one that yields no parser: errorType 11 and false.
  // That value does not come from parseResult, which keeps the outcome of the parse before.
  if (!modelName.null()) frontEnd->loadGrammar(modelFile.c_str(), option);
  if (!frontEnd->hasParser()) {
    jbridge::SetInt(env, self, "errorType", 11);
    return JNI_FALSE;
  }

  std::ifstream file;
  if (!printoutName.null()) file.open(printoutName.get());
  // The mode decides which object receives the tree: the front end's own printout, or the separate
  // one behind parsedPrintoutPtr. nativeConnectIterator reads the same flag to find it again, so
  // alarmParse should not change between the two calls.
  if (!jbridge::GetBool(env, self, "alarmParse")) {
    frontEnd->parse(file, parseResult);
  } else {
    std::istringstream text(file.is_open() ? ReadAlarmText(file) : std::string());
    // Without this an unreadable file would look like an empty text, which is a different error to
    // the parser.
    if (!file.is_open()) text.setstate(std::ios::failbit);
    frontEnd->parsePrintout(text, parseResult, *parsed);
  }
  file.close();
  jbridge::SetInt(env, self, "errorType", parseResult.kind);
  // A parse that found nothing still counts as success; the Java side can tell the two apart by
  // errorType.
  return parseResult.kind == APDI_NOTHING_PARSED || parseResult.kind == APDI_PARSED ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeConnectIterator(JNIEnv* env,
                                                                                         jobject self,
                                                                                         jint apdi) {
  // The result is the iterator's slot, counted from zero: with one iterator connected the count is
  // 1 and the result 0. A refusal or a missing tree gives 0 as well, so the iterator itself has to
  // be taken from iteratorPtr.
  Vexa_APDI* frontEnd = FrontEnd(env, apdi);
  if (!frontEnd) return 0;
  APDI_ParamIterator* iterator = new APDI_ParamIterator;
  ReplaceIterator(env, self, iterator, PARAM_ITERATOR);
  APDI_ParsedPrintout* parsed =
      handles.As<APDI_ParsedPrintout>(jbridge::GetInt(env, self, "parsedPrintoutPtr"), PARSED_PRINTOUT);
  if (jbridge::GetBool(env, self, "alarmParse") && parsed && parsed->hasParseTree()) {
    parsed->connectIterator(iterator);
    return parsed->connectedCount() - 1;
  }
  // By now the new iterator is already in iteratorPtr, though unconnected. Stepping it later fails
  // the isConnected precondition, and nativeDone still frees it.
  if (!frontEnd->hasParseTree()) return 0;
  frontEnd->connectIterator(iterator);
  return frontEnd->parsedPrintout()->connectedCount() - 1;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeConnectMultiIterator(JNIEnv* env,
                                                                                              jobject self,
                                                                                              jint apdi) {
  Vexa_APDI* frontEnd = FrontEnd(env, apdi);
  if (!frontEnd) return 0;
  APDI_ParamSetIterator* iterator = new APDI_ParamSetIterator;
  ReplaceIterator(env, self, iterator, SET_ITERATOR);
  // Unlike nativeConnectIterator, which returns 0 quietly, a missing tree throws here. The
  // iterator was stored before the check, so it is not lost when the check fails.
  if (!REQUIRE(env, frontEnd->hasParseTree ( ))) return 0;
  frontEnd->connectIterator(iterator);
  return frontEnd->parsedPrintout()->connectedCount() - 1;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeHasMoreElements(JNIEnv* env,
                                                                                             jobject self,
                                                                                             jint handle) {
  // This call moves the iterator, so it must be made once for each token; the getters then read
  // the token it stopped on without moving.
  Vexa_APDI_Iterator* iterator = AnyIterator(env, handle);
  if (!iterator || !REQUIRE(env, iterator->isConnected())) return JNI_FALSE;
  // Asking again at the end is no fault: there is still no further token.
  if (handles.KindOf(handle) == SET_ITERATOR &&
      !REQUIRE(env, static_cast<APDI_ParamSetIterator*>(iterator)->paramCount() > 0))
    return JNI_FALSE;
  // isDone is asked first so that next is not called past the end. Reaching the end raises
  // throwException, which stays set until nativeReset clears it.
  if (!iterator->isDone() && iterator->next()) return JNI_TRUE;
  jbridge::SetBool(env, self, "throwException", true);
  return JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeNextToken(JNIEnv* env, jobject,
                                                                                       jint handle) {
  APDI_ParamIterator* iterator = Readable(env, handle);
  return iterator ? NewString(env, iterator->getValue()) : nullptr;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetTokenName(JNIEnv* env, jobject,
                                                                                          jint handle) {
  APDI_ParamIterator* iterator = Readable(env, handle);
  return iterator ? NewString(env, iterator->getText()) : nullptr;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetTokenType(JNIEnv* env, jobject,
                                                                                          jint handle) {
  APDI_ParamIterator* iterator = Readable(env, handle);
  if (!iterator) return nullptr;
  const char* type = iterator->getType();
  // A token with no type, or an empty one, is reported as a single blank, so Java gets null only
  // together with an exception raised by Readable.
  return env->NewStringUTF(type && *type ? type : " ");
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetPosition(JNIEnv* env,
                                                                                         jobject self,
                                                                                         jint handle) {
  APDI_ParamIterator* iterator = Readable(env, handle);
  if (!iterator) return JNI_FALSE;
  int line = 0, column = 0;
  iterator->getPosition(line, column);
  jbridge::SetInt(env, self, "row", line);
  jbridge::SetInt(env, self, "column", column);
  return line != 0 && column != 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeSetSingleParam(JNIEnv* env, jobject,
                                                                                         jstring name,
                                                                                         jint handle) {
  // The lookup is made directly rather than through Readable, because the name is normally set
  // while the iterator is still reset and on no token.
  APDI_ParamIterator* iterator = handles.As<APDI_ParamIterator>(handle, PARAM_ITERATOR);
  if (!iterator) return jbridge::RefuseHandle(env, "parameter iterator");
  Utf text(env, name);
  iterator->setName(text.get());
}

JNIEXPORT void JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeReset(JNIEnv* env, jobject self,
                                                                                jint handle) {
  Vexa_APDI_Iterator* iterator = AnyIterator(env, handle);
  if (!iterator) return;
  iterator->reset();
  jbridge::SetBool(env, self, "throwException", false);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeDone(JNIEnv* env, jobject self,
                                                                                  jint apdi, jint iterator) {
  // The fields are read before they are cleared, since parsedPrintoutPtr is not among the
  // arguments and the held iterator may differ from the one given.
  jint parsed = jbridge::GetInt(env, self, "parsedPrintoutPtr");
  jint held = jbridge::GetInt(env, self, "iteratorPtr");
  jbridge::SetInt(env, self, "iteratorPtr", 0);
  jbridge::SetInt(env, self, "apdiPtr", 0);
  jbridge::SetInt(env, self, "parsedPrintoutPtr", 0);
  bool complete = apdi && iterator && parsed;
  // Whatever of ours was given is freed, the iterator first: the fields are
  // cleared, so nothing else could free it later.
  FreeIterator(iterator);
  // With 0 given as iterator the result is false, yet the tokenizer's own iterator is still freed
  // here, ahead of the printouts it may be connected to.
  if (held != iterator) FreeIterator(held);
  if (handles.Remove(apdi, FRONT_END)) delete (Vexa_APDI*)(INT_PTR)apdi;
  if (handles.Remove(parsed, PARSED_PRINTOUT)) delete (APDI_ParsedPrintout*)(INT_PTR)parsed;
  return complete ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetErrorMessage(JNIEnv* env,
                                                                                             jobject,
                                                                                             jint flag) {
  if (!flag) return nullptr;
  APDI_String text;
  // The text describes the last parse made in the process, whichever tokenizer made it.
  Vexa_APDI::getResultText(parseResult, text);
  return env->NewStringUTF(text.c_str());
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeNextMultiToken(JNIEnv* env, jobject,
                                                                                            jint) {
  jbridge::Throw(env, "java/lang/NoSuchMethodError", kNotUsed);
  return nullptr;
}

JNIEXPORT void JNICALL Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeSetMultiParam(JNIEnv* env, jobject,
                                                                                        jobjectArray, jint) {
  jbridge::Throw(env, "java/lang/NoSuchMethodError", kNotUsed);
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_AlarmTokenizer_nativeGetSubPrintOut(JNIEnv* env, jobject,
                                                                                         jint handle) {
  // Zero gives null without an exception; any other number that is no parameter iterator is
  // refused by Readable.
  if (!handle) return nullptr;
  APDI_ParamIterator* iterator = Readable(env, handle);
  if (!iterator) return nullptr;
  APDI_String text;
  iterator->getSubPrintoutString(text);
  std::string result = text.c_str() ? text.c_str() : "";
  // The text handed out always ends with a line feed: "A = 1" gains one, and an empty text becomes
  // a lone line feed. The empty test must come first, as back() needs at least one character.
  if (result.empty() || result.back() != '\n') result += '\n';
  return env->NewStringUTF(result.c_str());
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_form_PrintOutScanner_getHeader(JNIEnv* env, jobject,
                                                                               jstring fileName) {
  if (!fileName) return nullptr;
  Utf name(env, fileName);
  std::ifstream file(name.get());
  // Starts empty, so a file that cannot be opened gives an empty Java string; only a null name
  // gives null.
  char title[256] = "";
  int column = 0;
  if (file.is_open()) SCAN_nameFinder::instance()->findName(file, column, title);
  return env->NewStringUTF(title);
}

}  // extern "C"
