// The exchange emulator's I/O group as the inventory program meets it:
// the Ravix 11 prompts, the ten database table files, the adjunct
// processor of a Sarnex 40 node. For the tests and the benchmark.
#pragma once

#include <string>
#include <vector>

#include "mmlemu.h"

// The Ravix 11 I/O group.
inline TMmlEmulatorOptions IoGroupExchange() {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  options.ioGroup.ravix = 11;
  return options;
}

// The emulator's I/O group with its table files (ten by default) and the
// tables.
inline TMmlEmulatorOptions DbTableExchange(const std::vector<TMmlDbTable>& tables, int files = 10) {
  TMmlEmulatorOptions options = IoGroupExchange();
  for (int i = 0; i < files; ++i) {
    TMmlIoFile file;
    file.name = "DBTABFILE" + std::to_string(i);
    file.infinite = true;
    file.numberedSubfiles = true;
    file.subfiles = {"0001", "0002"};
    options.ioGroup.files.push_back(file);
  }
  options.ioGroup.tables = tables;
  options.ioGroup.orderedRemoval = true;
  return options;
}

// The exchange with its table files on the adjunct processor of a Sarnex
// 40 node, their subfiles generations of ten digits; the I/O group has no
// table files of its own to tell of.
inline TMmlEmulatorOptions Sarnex40Exchange(TMmlEmulatorOptions options = DbTableExchange({})) {
  options.ioGroup.orderedRemoval = false;
  for (TMmlIoFile& file : options.ioGroup.files) {
    file.numberedSubfiles = false;
    file.subfiles = {"0000000004", "0000100000"};
  }
  options.ioGroup.refusals = {{"IOIFP", 11, "FILES ON ADJUNCT PROCESSOR"}};
  options.ioGroup.adjunct.on = true;
  return options;
}
