// The editor's preferences and the scheduler's options in the settings XML
// file: their values inside the element that the caller opened. Missing or
// empty values keep the record's fields.
#pragma once

#include "apprec.h"

class TXmlWriter;
namespace XML4 {
class Element;
}

void ExportPreferencesXml(const PreferenceRecord& record, TXmlWriter* writer);
// 1 when a value was read.
int ImportPreferencesXml(PreferenceRecord& record, XML4::Element* first);
// The stored scheduler options.
void ExportSchedulerOptionsXml(TXmlWriter* writer);
void ImportSchedulerOptionsXml(SchedulerOptions& record, XML4::Element* first);
