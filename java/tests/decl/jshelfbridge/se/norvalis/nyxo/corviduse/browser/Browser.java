package se.norvalis.nyxo.corviduse.browser;

public class Browser {
    native String getVersion();
}
