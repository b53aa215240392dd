// The built-in action kinds as far as the store knows them: each keeps its
// stored fields, so a configuration round-trips unchanged before the kinds
// learn to act; and the kinds' names.
#pragma once

#include <vector>

#include "qvmodel.h"

// One stored field: an integer or a text.
struct QvStoredField {
  int isText;
  int number;
  QvString text;
};

class QvStoredFields {
 public:
  // The layout of a kind: 'i' an integer read back as a flag, 'n' an
  // integer read back as stored, 's' a text; and the defaults.
  QvStoredFields(const char* layout, const char* const* texts, const int* numbers);
  int Load(QvStorage& store);
  int Save(QvStorage& store) const;
  std::vector<QvStoredField> fields;

 private:
  const char* layout;
};

class QvStoredAction : public QvAction {
 public:
  // index = type number - 1, 0 to 12.
  explicit QvStoredAction(int index);
  int Load(QvStorage& store) override { return fields.Load(store), 1; }
  int Save(QvStorage& store) override;
  QvStoredFields fields;
};

extern const char* const QvEventKindNames[6];
extern const char* const QvActionKindNames[13];
