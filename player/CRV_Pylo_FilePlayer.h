#pragma once
// The file player's application: names the program (message box captions
// carry its name), builds the main window and runs it modally; the program
// ends when the window closes, after the window has joined its threads.
//
// Threads: UI thread.

class CRV_Pylo_FilePlayer {
public:
    CRV_Pylo_FilePlayer();
    ~CRV_Pylo_FilePlayer();
    CRV_Pylo_FilePlayer(const CRV_Pylo_FilePlayer&) = delete;
    CRV_Pylo_FilePlayer& operator=(const CRV_Pylo_FilePlayer&) = delete;

    // Runs the main window to its end. False when there is no application object.
    bool InitInstance();

    // The name the program is known by.
    static void SetApplicationNames();
};
