package se.norvalis.nyxo.form;

public class AlarmTokenizer {
    native String nativeGetSubPrintOut(int iterator);
}
