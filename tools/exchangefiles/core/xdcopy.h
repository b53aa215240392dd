// The copies between the PC and the exchange that several object types
// make the same way.
#pragma once

#include "xdfsobject.h"

// The PC file into the object's directory (HD, the volume, ...): its
// upper-case base name (at most 12 characters) after the prefix is the
// exchange file; a bad path fails before anything is sent.
COpResult UploadInto(const CFsObject& into, const KqString& path, const KqString& remotePrefix);

// The user's choice for copies within the hard disk: 1 physical, any other
// value logical; the preferences give it (xdprefs.h).
class CCopyPreference {
 public:
  virtual ~CCopyPreference() {}
  virtual int CopyMethod() const = 0;
};
