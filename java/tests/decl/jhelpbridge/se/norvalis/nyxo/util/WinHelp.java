package se.norvalis.nyxo.util;

public class WinHelp {
    native boolean nativeWinHelpCall(int command, int data, String text, String helpFile, int unused1, int unused2);
}
