package se.norvalis.nyxo.corviduse.mml;

public class Source {
    native boolean nativeStart(int channel);
    native boolean nativeStop(int channel);
    native boolean nativePause(int channel, String text);
    native boolean nativeResume(int channel, boolean value);
}
