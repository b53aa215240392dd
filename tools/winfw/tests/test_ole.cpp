// The automation layer: late-bound calls by member name on an object of
// the library, the read-only property that refuses a set, the final
// release, and a template server whose class object makes the template's
// document hidden and whose registry entries name this program.
#include <gtest/gtest.h>
#include <windows.h>
#include <olectl.h>
#include <shlwapi.h>

#include <string>

#include "winfw.h"

namespace {

// The automation object answers QueryInterface for this id with its own dispatch interface,
// besides answering for IDispatch.
const IID kTestIid = {0x5d0c1a10, 0x1111, 0x4a2b, {0x9c, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
const CLSID kTestClsid = {0x5d0c1a11, 0x1111, 0x4a2b, {0x9c, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
const UINT kResource = 140;

// The ids start at 1 because 0 is DISPID_VALUE, the default member, and negative ids are reserved
// by automation.
enum { kValue = 1, kFixed = 2, kPing = 3 };

class TAutoDoc : public CDocument, public CWfAutomation {
 public:
  TAutoDoc() : CWfAutomation(kTestIid) {}
  int value = 5, pings = 0, finalReleases = 0;

 protected:
  // The table is static because a pointer to it is returned, and the entry with the null name ends
  // it. Its ids must agree with the cases in OnInvoke, since a caller turns a name into an id here
  // and passes that id there.
  const TWfDispMember* GetDispatchMembers() const override {
    static const TWfDispMember members[] = {{"Value", kValue}, {"Fixed", kFixed}, {"Ping", kPing}, {nullptr, 0}};
    return members;
  }
  HRESULT OnInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) override {
    switch (id) {
      case kValue:
        if (IsPropertyPut(flags)) {
          BOOL on = FALSE;
          HRESULT got = BoolArgument(params, on);
          // A put stores 1 or 0, so the starting value 5 can be told from both. An argument that
          // does not convert leaves value as it was, and its error goes back to the caller.
          if (SUCCEEDED(got)) value = on ? 1 : 0;
          return got;
        }
        // A caller that does not want the value may pass a null result.
        if (result) {
          result->vt = VT_I4;
          result->lVal = value;
        }
        return S_OK;
      case kFixed:
        // A set is refused with an exception record for the caller; a get succeeds but leaves the
        // result unfilled.
        if (IsPropertyPut(flags)) return SetNotSupported(exception);
        return S_OK;
      case kPing:
        ++pings;
        return S_OK;
    }
    // Reached by an id outside the table, such as the 77 in the test.
    return DISP_E_MEMBERNOTFOUND;
  }
  // Only counts, which lets a document on the stack or one held by a template be examined after
  // its last outside reference has gone.
  void OnFinalRelease() override { ++finalReleases; }
};

// Gives back the id even when the lookup fails, so a caller that has to tell the two apart passes
// answer as well.
DISPID IdOf(IDispatch* dispatch, const wchar_t* name, HRESULT* answer = nullptr) {
  LPOLESTR names[] = {(LPOLESTR)name};
  DISPID id = 0;
  HRESULT result = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (answer) *answer = result;
  return id;
}

HRESULT Put(IDispatch* dispatch, DISPID id, VARIANT value, EXCEPINFO* exception) {
  // A property put carries its new value as an argument named DISPID_PROPERTYPUT, hence one
  // argument and one named argument in params.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, exception,
                          nullptr);
}

TEST(Automation, MembersAnswerByNameWithoutTypeLibrary) {
  ASSERT_TRUE(AfxOleInit());
  TAutoDoc doc;
  // TRUE asks for a reference of the test's own, which the Release near the end gives back.
  IDispatch* dispatch = doc.GetIDispatch(TRUE);
  // Starting at 9 proves that the zero was written by the call.
  UINT infos = 9;
  EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&infos));
  EXPECT_EQ(0u, infos);
  struct Case {
    const wchar_t* name;
    HRESULT answer;
    DISPID id;
  } cases[] = {{L"Value", S_OK, kValue}, {L"value", S_OK, kValue}, {L"PING", S_OK, kPing}, {L"Nothing", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}};
  for (const Case& c : cases) {
    HRESULT answer = 0;
    DISPID id = IdOf(dispatch, c.name, &answer);
    EXPECT_EQ(c.answer, answer) << "name " << std::wstring(c.name).size();
    EXPECT_EQ(c.id, id) << "name " << std::wstring(c.name).size();
  }
  VARIANT got;
  VariantInit(&got);
  DISPPARAMS none = {};
  ASSERT_EQ(S_OK, dispatch->Invoke(kValue, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr));
  EXPECT_EQ(VT_I4, got.vt);
  EXPECT_EQ(5, got.lVal);
  VARIANT on;
  on.vt = VT_BOOL;
  // VARIANT_TRUE is -1 as a number, yet value becomes 1, because OnInvoke stores the truth of the
  // argument and not its number.
  on.boolVal = VARIANT_TRUE;
  EXPECT_EQ(S_OK, Put(dispatch, kValue, on, nullptr));
  EXPECT_EQ(1, doc.value);
  EXCEPINFO exception = {};
  EXPECT_EQ(DISP_E_EXCEPTION, Put(dispatch, kFixed, on, &exception)) << "a read-only property";
  EXPECT_EQ(CTL_E_SETNOTSUPPORTED, exception.scode);
  // The description string belongs to the caller of Invoke, who has to free it; SysFreeString
  // accepts null.
  SysFreeString(exception.bstrDescription);
  EXPECT_EQ(S_OK, dispatch->Invoke(kPing, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, doc.pings);
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, dispatch->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  IDispatch* again = nullptr;
  ASSERT_EQ(S_OK, dispatch->QueryInterface(kTestIid, (void**)&again)) << "the object's own dispatch interface";
  // Drops the reference that QueryInterface added. The one held through dispatch remains, so no
  // final release has been counted yet.
  again->Release();
  EXPECT_EQ(0, doc.finalReleases);
  dispatch->Release();
  EXPECT_EQ(1, doc.finalReleases) << "the last reference gone";
}

// Reads the default value of a key, and gives an empty text when the key or value is missing.
std::string ClassesValue(const std::string& key) {
  // The extra 32 bytes leave room for what surrounds the program's path in the server entry: two
  // quotes and " /Automation" make 14 characters.
  char data[MAX_PATH + 32] = "";
  DWORD size = sizeof data;
  if (SHGetValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, nullptr, data, &size) != ERROR_SUCCESS) return "";
  return data;
}

TEST(Automation, TemplateServerMakesTheDocumentHiddenAndRegistersItself) {
  ASSERT_TRUE(AfxOleInit());
  CWinApp app("Ole test");
  {
    CSingleDocTemplate docs(kResource, WfNew<TAutoDoc, CDocument>, WfNew<CFrameWnd, CFrameWnd>, nullptr);
    // The server and its template live in this inner scope so that both are gone before AfxOleTerm
    // runs.
    COleTemplateServer server;
    server.ConnectTemplate(kTestClsid, &docs, FALSE);
    // The class object has to be registered before CoGetClassObject can find it, even from within
    // the same process.
    ASSERT_TRUE(COleTemplateServer::RegisterAll());
    EXPECT_TRUE(server.IsRegistered());
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CoGetClassObject(kTestClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, (void**)&factory));
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, (void**)&dispatch));
    factory->Release();
    // Creating the instance went through the template, so the document and its frame now exist
    // there.
    ASSERT_NE(nullptr, docs.GetOnlyDocument());
    ASSERT_NE(nullptr, docs.GetFrame());
    EXPECT_FALSE(IsWindowVisible(docs.GetFrame()->m_hWnd)) << "hidden until a client shows it";
    EXPECT_EQ(kValue, IdOf(dispatch, L"Value"));
    dispatch->Release();
    // The template still holds the document after the client's last release, which is why its
    // counter can be read here.
    EXPECT_EQ(1, static_cast<TAutoDoc*>(docs.GetOnlyDocument())->finalReleases);

    ASSERT_TRUE(COleTemplateServer::UpdateRegistryAll());
    std::string clsid = (const char*)WfClsidText(kTestClsid);
    EXPECT_EQ(clsid, ClassesValue("WfOleTest.Application\\CLSID"));
    EXPECT_EQ("Oletest Document", ClassesValue("WfOleTest.Application"));
    EXPECT_EQ("WfOleTest.Application", ClassesValue("CLSID\\" + clsid + "\\ProgID"));
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The path is quoted so that a space in it does not end the program name early in the command
    // line.
    EXPECT_EQ(std::string("\"") + self + "\" /Automation", ClassesValue("CLSID\\" + clsid + "\\LocalServer32"));
    // Both trees are removed only after the values were read, so the test leaves no server entry
    // behind.
    SHDeleteKeyA(HKEY_CLASSES_ROOT, "WfOleTest.Application");
    SHDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid).c_str());
    // Revoking comes before docs and server leave the scope, so that no registered class object
    // refers to them afterwards.
    COleTemplateServer::RevokeAll();
    EXPECT_FALSE(server.IsRegistered());
  }
  AfxOleTerm();
}

}  // namespace
