// The frame's sections of the settings XML file: the preferences, the
// traffic setup and the scheduler's options, and the button bars told of
// imported user buttons. The frame registers them while it exists.
#pragma once

class TQuiskWin;

void RegisterFrameSettingsXml(TQuiskWin* frame);
// Takes them back when they are this frame's.
void UnregisterFrameSettingsXml(TQuiskWin* frame);
