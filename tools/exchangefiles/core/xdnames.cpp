// Name rules and path shortening.
#include "xdnames.h"

#include "xdpath.h"
#include "xdtext.h"

namespace {

// Checks names against the character, length and first-digit rules and shortens long paths for
// display. The checks build on each other: a source path is split and its base name put in upper
// case, then passed to the file-name check, which starts with the plain name check. The first
// broken rule ends the chain with a code and a text quoting the name.
const char kNamePrefix[] = "The name '<VAR_0>' is not a vaild name for an Ravix file.\n";

COpResult Refused(const char* reason, const KqString& value) {
  CString text = FormatVarText((CString(kNamePrefix) + reason).GetString(), "s", value.Text() ? value.Text() : "");
  return COpResult(kOpBadParameters, text.GetString());
}

}  // namespace

COpResult ValidateName(KqString name) {
  if (name.Length() < 1) return Refused("The length must be greater than 0", name);
  for (uint32_t i = 0; i < name.Length(); ++i) {
    char ch = name.Text()[i];
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
      return Refused("Only the characters A-Z and the numbers 0-9 may be used.", name);
  }
  return COpResult();
}

COpResult ValidateFileName(KqString name) {
  COpResult result = ValidateName(name);
  // A name that passed has at least one character, so reading the first one below is sound.
  if (!result.Succeeded()) return result;
  if (name.Text()[0] >= '0' && name.Text()[0] <= '9')
    return Refused("The first character must not be a number.", name);
  return COpResult();
}

COpResult ValidateSourcePath(KqString path, KqString& name, int maxLength) {
  KqString directory, extension;
  bool split = SplitPath(path, directory, name, extension);
  // Lower case would fail the character check, so "load1" from a PC path is accepted as "LOAD1".
  name.ToUpper();
  if (!split) {
    CString text = FormatVarText(
        "Unable to process the source path '<VAR_0>'. It does not seem to be a valid path with drive definition.", "s",
        path.Text() ? path.Text() : "");
    return COpResult(kOpBadParameters, text.GetString());
  }
  if ((int)name.Length() > maxLength) {
    CString text = FormatVarText(
        "The source filename must not be more than <VAR_0> characters long, not including the path and the file "
        "extension.",
        "i", maxLength);
    return COpResult(kOpBadParameters, text.GetString());
  }
  return ValidateFileName(name);
}

// Fits the path by hand: the system's compacting call answers 0 under Wine
// even where it compacted.
bool CompactPath(KqString path, KqString& out, int maxLength) {
  // Set first, so a false return leaves the whole path in out.
  out = path;
  if ((int)path.Length() <= maxLength) return true;
  int slash = path.Find('\\');
  // A leading backslash is passed over, else the head would be empty.
  if (slash == 0) slash = path.Find('\\', 1);
  if (slash < 0) return false;
  KqString head = path.Left(slash);
  KqString tail = path.After(slash);
  for (int next = tail.Find('\\'); next >= 0; next = tail.Find('\\')) {
    tail = tail.After(next);
    // The 5 is the length of "\...\". With a limit of 20, "C:\data\exchange\files\a.txt" first
    // gives 2 + 20 + 5 = 27, then 2 + 11 + 5 = 18, so the result is "C:\...\files\a.txt".
    if ((int)(head.Length() + tail.Length()) + 5 <= maxLength) {
      out = head + "\\...\\" + tail;
      return true;
    }
  }
  return false;
}
