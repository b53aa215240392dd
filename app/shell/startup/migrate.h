// Start-up moves of the channel and command files from the folders of
// earlier installations, and the lookup of a channel file by the channel
// name stored in it.
#pragma once

#include <windows.h>

#include <functional>

// The product-area folder that earlier installations used.
extern const char QV_FORMER_AREA[];

// The question and error boxes of the migrations: a message box, or the
// answers of a test.
typedef std::function<int(const char* text, const char* caption, UINT type)> TMigrationBox;
int ShowMigrationBox(const char* text, const char* caption, UINT type);

// 0 when moving failed (the user was told where to copy), else 1.
int MigrateChannelDirectory(const TMigrationBox& box = ShowMigrationBox);
int MigrateCmdFileDirectory(const TMigrationBox& box = ShowMigrationBox);

// "sub/name" or "name" below the channel directory; 1 with the full path.
int ResolveRelativePath(const char* reference, char* out, int size);
// The first ".chn" file in directory (then its subfolders when recursive)
// whose stored channel name equals name in any case; 1 with the path.
int FindChannelFileByName(const char* name, const char* directory, char* out, int size, int recursive);

// One migration: where its question is marked, what it says, the setting
// removed after a move, and how the former folder is kept on No.
struct TMigration {
  const char* askKey;
  const char* question;
  const char* failure;
  const char* settingKey;
  int (*keepFormer)(const char* folder);
};
extern const TMigration QV_CHANNEL_MIGRATION;
extern const TMigration QV_CMDFILE_MIGRATION;
// The steps after the folders are known; former empty or missing asks
// nothing.
int MigrateDirectory(const TMigration& migration, const char* former, const char* current,
                     const TMigrationBox& box = ShowMigrationBox);
// Whether the question of the key was answered ("0").
int MigrationAnswered(const char* askKey);
