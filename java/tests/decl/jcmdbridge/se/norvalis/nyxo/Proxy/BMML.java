package se.norvalis.nyxo.Proxy;

public class BMML {
    native String getVersion();
}
