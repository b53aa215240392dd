package se.norvalis.nyxo.form;

public class PrintOutScanner {
    native String getHeader(String printoutFile);
}
