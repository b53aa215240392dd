package se.norvalis.nyxo.Proxy;

public class BMaster {
    int handlePtr;
    Object aSideRef;

    native boolean nativeOpenChannel(int channel, int ownerValue, String windowTitle, String windowClass);
    native int nativeCloseChannel(int channel);
    native int nativeGetLastError(int channel);
    native String formatError(int code);
    native boolean nativeVerifyConnection(int channel, String user, String password, int timeout);
}
