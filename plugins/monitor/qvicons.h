// The owner-drawn icon list of the message action's page: five message
// kinds, each an icon of the main program and a flag value.
#pragma once

#include "qvcontrols.h"

class QvOwnerDrawObject {
 public:
  virtual ~QvOwnerDrawObject() = default;
  virtual void Draw(HDC dc, int left, int top) = 0;
  virtual int MeasureHeight(HDC dc) = 0;
  virtual int MeasureWidth() = 0;
};

class QvMessageIconItem : public QvOwnerDrawObject {
 public:
  // Loads the icon from the main program, else the plug-in's own 604.
  QvMessageIconItem(const char* text, WORD icon, int flags);
  ~QvMessageIconItem() override;
  void Draw(HDC dc, int left, int top) override;
  int MeasureHeight(HDC dc) override;
  int MeasureWidth() override { return 100; }
  virtual int LoadIconFromModules();
  virtual int Flags() const { return flags; }
  HICON Icon() const { return icon; }

 private:
  QvString text;
  WORD iconId;
  int flags;
  int height = 0;
  HICON icon = nullptr;
};

class QvMessageIconCombo : public QvComboBox {
 public:
  QvMessageIconCombo(TWin* parent, int id) : QvComboBox(parent, id) {}
  ~QvMessageIconCombo() override;
  int DrawItem(DRAWITEMSTRUCT* item) override;
  int DeleteItem(DELETEITEMSTRUCT* item) override;
  int MeasureItem(MEASUREITEMSTRUCT* item) override;
  // At the end for a negative position; the item becomes the list's.
  virtual int AddIconItem(QvMessageIconItem* item, int position = -1);
  // The selected item's flag value, 0 when none is selected.
  virtual int ChosenValue();
  // Selects the first item with the value, none when no item has it.
  virtual void ChooseValue(int value);

 private:
  QvMessageIconItem* ItemAt(int index);
  int deleted = 0;
};

// The five items in their order: Error, Solved, Skipped, Question,
// Exclamation.
void QvFillIconCombo(QvMessageIconCombo& combo);
