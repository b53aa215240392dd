package se.norvalis.nyxo.Proxy;

public class BSource {
    int trafPtr;

    native boolean nativeInit(int channel, String name, Object callback);
    native int nativeDone(int channel);
    native int nativeStatus(int channel);
    native int nativeConnect(int channel, boolean keepPassword);
    native int nativeRelease(int channel, boolean value);
    native int nativeBreak(int channel);
    native boolean nativeSendCommand1(int channel, String command, int unused);
    native boolean nativeSendCommand2(int channel, String command, int unused, Object settings);
}
