package se.norvalis.nyxo.nc;

public class NameAndConfig {
    int error;

    native String getVersion();
    native int nativeStartUp();
    native int nativeShutDown();
    native int nativeSelectChannel(String text, String windowTitle, String windowClass, int flags);
    native int nativeSelectChannelDirectly(String identifier, int flags);
    native int nativeDeselectChannel(int channel);
    native int nativeIsChannelSelected(int channel);
    native int nativeGetLastError(int channel);
    native String nativeFormatError(int code, int further);
    native boolean nativeShowProperties(int channel, int page, String text, String windowTitle, String windowClass);
    native Object nativeGetProp(int channel, String guid, int index);
    native boolean nativeSetProp(int channel, String guid, String value, int index);
    native boolean nativeDeleteProp(int channel, String guid, int index);
    native String getErrorString();
}
