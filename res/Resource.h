// Resource and control ids of the program.
#pragma once

constexpr int IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr int IDD_NUV_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDD_OK_DIALOG = 129;
constexpr int IDD_AUDIO_DIALOG = 130;
constexpr unsigned IDS_AUDIO_OUTPUT = 131;
constexpr unsigned IDS_SOUNDFONT = 132;

constexpr int IDC_READ = 1000;        // "&Oku"
constexpr int IDC_PLAY = 1001;        // "&Nuv"
constexpr int IDC_INFO = 1002;        // "Bilgi"
constexpr int IDC_TEMPO1 = 1003;
constexpr int IDC_VOLUME1 = 1004;
constexpr int IDC_AHENG = 1005;
constexpr int IDC_INSTRUMENT1 = 1006;
constexpr int IDC_INSTRUMENT2 = 1007;
constexpr int IDC_USUL1 = 1008;
constexpr int IDC_USUL2 = 1009;
constexpr int IDC_VOLUME2 = 1010;
constexpr int IDC_KUDUM_VOLUME = 1015;
constexpr int IDC_TEMPO2 = 1016;
constexpr int IDC_PLAY_TIME = 1017;      // the stop dialog's elapsed and total time
constexpr int IDC_PLAY_PROGRESS = 1018;  // and its progress bar
constexpr int IDC_PLAY_USUL = 1019;      // the usul of the bar now playing, or that none is heard
constexpr int IDC_PLAY_CYCLE = 1020;     // its cycle, the stroke now sounding lit
constexpr int IDC_PLAY_BAR = 1021;       // "Ölçü N / M"
constexpr int IDC_AUDIO_DRIVER = 1022;   // the sound output dialog's list of drivers
constexpr int IDC_AUDIO_NOTE = 1023;     // and its line on the environment's setting

// The program's entries of the window menu: multiples of 16 below the system's own commands.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDM_AUDIO_OUTPUT = 0x0020;
constexpr unsigned IDM_SOUNDFONT = 0x0030;
