package se.norvalis.nyxo.Proxy;

public class BTrafficSettings {
    native int nativeCreate();
    native void nativeDispose(int record, int unused);
    native int nativeSetTrafficSettings(int channel, Object settings, int record);
    native boolean nativeGetTrafficSettings(int channel, Object settings, int record);
}
