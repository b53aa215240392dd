// Test fixture: a small set-up directory of the inventory database, written
// by the test from the meta tables' column names: the six meta tables, two
// hardware tables (magazines and their boards), two views and a child view.
// The installation's own directory is not part of the project.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace ivsetup {

// The files by name (lower case, without ".txt").
typedef std::map<std::string, std::string> TSetupFiles;

inline TSetupFiles FixtureFiles() {
  TSetupFiles files;
  files["hvxtables"] =
      "zTableNo\tzParent\tzLabel\tzPrimAttr\tzSecAttr\tzUpdAttr\n"
      "0\t0\tHvxTables\t12\t13;2;14;15;16\t\n"
      "1\t0\tHvxAttribs\t1\t2;3;4;5;6;7;8;9;10;11\t\n"
      "2\t0\tHvxViews\t17\t2;18;10;19;20;21;22\t\n"
      "3\t0\tHvxChViews\t23\t24;2;25;26;27;28;10;11;29;21\t\n"
      "4\t0\tHvxUsViews\t31;17\t19;20\t\n"
      "5\t0\tHvxSearches\t31;32\t33;17;21;19;20\t\n"
      "20\t0\tMagazines\t100;101\t105\t105\n"
      "21\t20\tBoards\t100;101;102\t103;104;105\t103;104\n";
  files["hvxattribs"] =
      "zAttribNo\tzLabel\tzDataType\tzMaxSize\tzTextForm\tzColWidth\tzDefault\tzExtra\tzAbbrev\tzName\tzDesc\n"
      "1\tzAttribNo\tN2\t2\t0\t6\t\t\tNo\tAttribute number\t\n"
      "2\tzLabel\tA\t15\t0\t15\t\t\tLabel\tLabel\tThe SQL name\n"
      "3\tzDataType\tN1\t1\t0\t4\t\t\tType\tType code\t\n"
      "4\tzMaxSize\tN2\t2\t0\t6\t\t\tSize\tMaximum size\t\n"
      "5\tzTextForm\tN2\t2\t0\t4\t\t\tForm\tText form\t\n"
      "6\tzColWidth\tN2\t2\t0\t4\t\t\tWidth\tColumn width\t\n"
      "7\tzDefault\tA\t254\t0\t20\t\t\tDefault\tDefault value\t\n"
      "8\tzExtra\tA\t254\t0\t20\t\t\tExtra\tValue choices\t\n"
      "9\tzAbbrev\tA\t31\t0\t10\t\t\tAbbr\tAbbreviation\t\n"
      "10\tzName\tA\t63\t0\t20\t\t\tName\tDisplay name\t\n"
      "11\tzDesc\tA\t254\t0\t30\t\t\tDesc\tDescription\t\n"
      "12\tzTableNo\tN2\t2\t0\t6\t\t\tTable\tTable number\t\n"
      "13\tzParent\tN2\t2\t0\t6\t\t\tParent\tParent table\t\n"
      "14\tzPrimAttr\tN2\t30\t0\t20\t\t\tPrim\tPrimary key\t\n"
      "15\tzSecAttr\tN2\t252\t0\t20\t\t\tSec\tOther attributes\t\n"
      "16\tzUpdAttr\tN2\t252\t0\t20\t\t\tUpd\tCompared attributes\t\n"
      "17\tzViewNo\tN2\t2\t0\t6\t\t\tView\tView number\t\n"
      "18\tzChildren\tN2\t62\t0\t20\t\t\tChildren\tChild views\t\n"
      "19\tzSort\tI2\t62\t0\t20\t\t\tSort\tSort attributes\t\n"
      "20\tzProj\tN2\t252\t0\t20\t\t\tCols\tList columns\t\n"
      "21\tzCond\tA\t254\t0\t30\t\t\tCond\tCondition\t\n"
      "22\tzSearch\tN1\t1\t0\t4\t\t\tSearch\tSearchable\t\n"
      "23\tzChViewNo\tN2\t2\t0\t6\t\t\tChView\tChild view number\t\n"
      "24\tzIconNo\tN2\t2\t0\t4\t\t\tIcon\tIcon number\t\n"
      "25\tzPathT\tA\t63\t0\t20\t\t\tPath\tPath pattern\t\n"
      "26\tzPathA\tN2\t28\t0\t20\t\t\tPathA\tPath attributes\t\n"
      "27\tzBriefT\tA\t63\t0\t20\t\t\tBrief\tBrief pattern\t\n"
      "28\tzBriefA\tN2\t28\t0\t20\t\t\tBriefA\tBrief attributes\t\n"
      "29\tzQuery\tI2\t254\t0\t20\t\t\tQuery\tQuery program\t\n"
      "31\tzUserId\tA\t31\t0\t10\t\t\tUser\tUser\t\n"
      "32\tzSearchNo\tN2\t2\t0\t6\t\t\tSearchNo\tSearch number\t\n"
      "33\tzSeName\tA\t63\t0\t20\t\t\tSeName\tSearch name\t\n"
      "100\tzNodeId\tA\t15\t0\t15\t\t\tNode\tNode\t\n"
      "101\tzMagNo\tN1\t1\t0\t4\t\t\tMag\tMagazine\t\n"
      "102\tzBoardNo\tN2\t2\t0\t4\t\t\tBoard\tBoard position\t\n"
      "103\tzBoardType\tA\t15\t0\t15\t\t0;1;2\tType\tBoard type\t\n"
      "104\tzPorts\t17\t30\t0\t20\t\t\tPorts\tPorts in use\t\n"
      "105\tzInstalled\tD8\t8\t0\t20\t\t\tInst\tInstalled\t\n";
  files["hvxviews"] =
      "zViewNo\tzLabel\tzChildren\tzName\tzSort\tzProj\tzCond\tzSearch\n"
      "1\tNodes\t2\tNodes\t100\t100\t\t1\n"
      "2\tMagazines\t\tMagazines\t101;-102\t101;105\t\t1\n";
  files["hvxchviews"] =
      "zChViewNo\tzIconNo\tzLabel\tzPathT\tzPathA\tzBriefT\tzBriefA\tzName\tzDesc\tzQuery\tzCond\n"
      "1\t3\tMagazines\tMag %d\t101\t%d\t101\tMagazines\tThe node's magazines\t1;20;-1\t\n";
  files["magazines"] =
      "zNodeId\tzMagNo\tzInstalled\n"
      "NODE1\t1\t2026-12-25 12:34:56\n"
      "NODE1\t2\t\n";
  // The last row without its line feed.
  files["boards"] =
      "zNodeId\tzMagNo\tzBoardNo\tzBoardType\tzPorts\tzInstalled\n"
      "NODE1\t1\t1\tLIC\t1;2;0;0\t2026-12-01 08:00\n"
      "\n"
      "NODE1\t1\t2\tSWB\t\t\n"
      "NODE1\t2\t1\tLIC\t5\t2026-12-02";
  return files;
}

inline bool WriteFileText(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr);
  CloseHandle(h);
  return ok && written == text.size();
}

// Writes the files into directory (made when missing), after removing
// every ".txt" file there.
inline bool WriteSetupFiles(const std::string& directory, const TSetupFiles& files) {
  CreateDirectoryA(directory.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "\\*.txt").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do DeleteFileA((directory + "\\" + found.cFileName).c_str());
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  for (const auto& file : files)
    if (!WriteFileText(directory + "\\" + file.first + ".txt", file.second)) return false;
  return true;
}

}  // namespace ivsetup
