// Texts of the actions with "<%name%>" placeholders for the properties of
// the event that fired.
#pragma once

#include "qvstring.h"

class QvEvent;

class QvFormatString : public QvString {
 public:
  explicit QvFormatString(const char* text) : QvString(text) {}
  // Replaces the output's text with the expansion; answers it.
  virtual const char* Expand(QvEvent& event, QvString& output);
};
