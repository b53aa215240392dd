package se.norvalis.nyxo.Proxy;

public class BBrowser {
    int browserHandlePtr;

    native int nativeBLStartup(int channel, int ownerWord, int unused1, int unused2, String windowTitle,
                               String windowClass, Object owner);
    native int nativeBLShutDown(int channel, int nativeRecord);
    native int nativeBLGetLastError(int channel);
    native String nativeBLFormatError(int code, int further);
    native int nativeBLActivate(int channel);
    native boolean nativeBLRequest(int channel, Object request, int timeout);
    native boolean nativeBLFetch(int channel, Object fetch, int timeout);
    native Object nativeBLGetInfo(int channel);
}
