// Resource ids of the tool bar tests: a tool with command id n has its
// prompt in string n, its tip in string n + 1 and its picture in bitmap n.
#pragma once

// 16 x 16 images: black mask, red picture, black disabled picture; in large
// mode bitmap IDT_OPEN + 1 (three 20 x 20 images, green picture) comes first.
#define IDT_OPEN 100
// Five 30 x 16 images: black, red, black, black mask, blue pressed picture.
#define IDT_LOG 102
// Three 22 x 16 images: black, green, black.
#define IDT_HOLD 104
// A text item: its text is string IDT_LABEL + 1.
#define IDT_LABEL 106
// No bitmap and no strings.
#define IDT_BARE 108
