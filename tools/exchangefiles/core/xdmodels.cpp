// The printout model table and the check of its files.
#include "xdmodels.h"

// Pairs each table header of a printout with the model file that decodes it, and reports which of
// those files a folder lacks. The check walks the same table, so a row added here is checked too.
const TPrintoutModel kPrintoutModels[] = {
    {"FILE TABLE", "file_table.ppm"},
    {"FMS FILE DATA", "fms_file_data.ppm"},
    {"FILE ATTRIBUTES", "file_attributes.ppm"},
    {"FILE PROCESS UTILITY", "infdp.ppm"},
    {"VOLUME TABLE INTERNAL", "volume_table_internal.ppm"},
    {"CP STATE", "cp_state.ppm"},
    {"VOLUME ATTRIBUTES EXTERNAL", "volume_attributes_external.ppm"},
    {"MEDIA ATTRIBUTES", "media_attributes.ppm"},
    {"NODE CONFIGURATION STATUS", "node_configuration_status.ppm"},
    {"MANUAL FILE TRANSFER", "fpumft.ppm"},
    {"SP HARDWARE DATA", "sp_hardware_data.ppm"},
    {"VOLUME TABLE EXTERNAL", "volume_table_external.ppm"},
};
const int kPrintoutModelCount = (int)(sizeof kPrintoutModels / sizeof kPrintoutModels[0]);

CString MissingPrintoutModels(const char* folder) {
  CString missing;
  for (int i = 0; i < kPrintoutModelCount; ++i) {
    // Joined without a separator, so the folder must end in a backslash; a null folder leaves the
    // bare file name, looked up in the current directory.
    CString path = CString(folder ? folder : "") + kPrintoutModels[i].file;
    DWORD attributes = GetFileAttributesA(path);
    // A directory bearing the model's name counts as missing.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    missing += kPrintoutModels[i].file;
    missing += "\n";
  }
  return missing;
}
