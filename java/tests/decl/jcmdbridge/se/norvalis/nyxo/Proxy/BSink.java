package se.norvalis.nyxo.Proxy;

public class BSink {
    int lineListPtr, sinkHandlePtr, flags, lineType;

    native int nativeInit(int channel, String name, Object callback);
    native boolean nativeDone(int channel, int sink);
    native int nativeExpectsSinkReceived();
    native boolean nativeExpectsNoSinkReceived();
    native String nativeGetLineData(int lineList);
    native String nativeGetNextLine();
    native String nativeGetPrintOut(int unused1, int unused2);
    native boolean nativeFreePrintOut(int unused1, int unused2);
}
