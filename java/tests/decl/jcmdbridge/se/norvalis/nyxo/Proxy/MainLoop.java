package se.norvalis.nyxo.Proxy;

public class MainLoop {
    native void timerTick();
}
