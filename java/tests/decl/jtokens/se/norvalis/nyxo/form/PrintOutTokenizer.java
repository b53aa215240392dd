package se.norvalis.nyxo.form;

public class PrintOutTokenizer {
    int apdiPtr, parsedPrintoutPtr, iteratorPtr, errorType, row, column;
    boolean alarmParse, throwException;

    native String getVersion();
    native boolean invokeParser(String model, String printout, int option);
    native int nativeConnectIterator(int apdi);
    native int nativeConnectMultiIterator(int apdi);
    native boolean nativeHasMoreElements(int iterator);
    native String nativeNextToken(int iterator);
    native String nativeGetTokenName(int iterator);
    native String nativeGetTokenType(int iterator);
    native boolean nativeGetPosition(int iterator);
    native void nativeSetSingleParam(String name, int iterator);
    native void nativeReset(int iterator);
    native boolean nativeDone(int apdi, int iterator);
    native String nativeGetErrorMessage(int flag);
    native String nativeNextMultiToken(int iterator);
    native void nativeSetMultiParam(String[] params, int iterator);
}
