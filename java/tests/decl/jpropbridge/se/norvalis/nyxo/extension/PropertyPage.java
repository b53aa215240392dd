package se.norvalis.nyxo.extension;

public class PropertyPage {
    native boolean addPropertyPage(int kind, int helpContext, String helpFile);
}
