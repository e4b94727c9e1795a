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

constexpr int IDC_READ = 1000;  // "&Oku"
constexpr int IDC_PLAY = 1001;  // "&Nuv"
constexpr int IDC_INFO = 1002;  // "Bilgi"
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
constexpr int IDC_PLAY_TIME = 1017;       // the stop dialog's elapsed and total time
constexpr int IDC_PLAY_PROGRESS = 1018;   // and its progress bar
constexpr int IDC_PLAY_USUL = 1019;       // the usul of the bar now playing, or that none is heard
constexpr int IDC_PLAY_CYCLE = 1020;      // its cycle, the stroke now sounding lit
constexpr int IDC_PLAY_BAR = 1021;        // "Ölçü N / M"
constexpr int IDC_PLAY_PAUSE = 1040;      // the player's transport: pause and go on,
constexpr int IDC_PLAY_PREVIOUS = 1041;   // the bar before,
constexpr int IDC_PLAY_NEXT = 1042;       // the bar after,
constexpr int IDC_PLAY_SPEED = 1043;      // and the speed
constexpr int IDC_PLAY_SOUNDFONT = 1600;  // the stop dialog's SoundFont in use (1600-1609: the SoundFont's)
constexpr int IDC_AUDIO_DRIVER = 1022;    // the sound output dialog's list of drivers
constexpr int IDC_AUDIO_NOTE = 1023;      // and its line on the environment's setting

// The string table (res/Strings.cpp): captions, and the texts of the message boxes. No two share
// an id (Strings.cpp refuses such a table when it is built).
constexpr unsigned IDS_READ_CAPTION = 300;   // "Nuv: Nota oku"
constexpr unsigned IDS_PLAY_CAPTION = 301;   // "Nuv: Nota nuv"
constexpr unsigned IDS_KUDUM_CAPTION = 302;  // "Nota: Nuv"
constexpr unsigned IDS_TITLE = 310;          // the main window's title before the file's name
constexpr unsigned IDS_EMPTY_TITLE = 311;
constexpr unsigned IDS_NOTE_FILTER = 312;  // the file dialog's filter: note files and the scores read into one
constexpr unsigned IDS_NO_KUDUM = 313;     // the last entry of each usul selector
constexpr unsigned IDS_CHOOSE_USUL = 314;  // shown in a selector whose usul the user must choose
constexpr unsigned IDS_CANNOT_OPEN = 320;
constexpr unsigned IDS_KEY_FAULT = 321;
constexpr unsigned IDS_NOTE_LINE_FAULT = 322;
constexpr unsigned IDS_TEXT_TOO_LONG = 326;  // %d: a score's note line, %d: the most that is read
constexpr unsigned IDS_TOO_MANY_BARS = 327;  // %d: a score's bar lines, %d: the most
constexpr unsigned IDS_NOT_WRITTEN = 329;    // a note file not written; its path and why follow
constexpr unsigned IDS_NO_MEASURE = 323;     // %d: a position in the note text
constexpr unsigned IDS_BROKEN_BEAT = 324;    // %d: a bar entry
constexpr unsigned IDS_UNKNOWN_USUL = 325;   // %d: a bar entry, %d: the time value
constexpr unsigned IDS_NOTE_FAULT = 330;
constexpr unsigned IDS_ACCIDENTAL_FAULT = 331;  // %d: the bar
constexpr unsigned IDS_TOO_BIG = 332;
constexpr unsigned IDS_KUDUM_FULL = 333;
constexpr unsigned IDS_NO_TEMPO2 = 334;
constexpr unsigned IDS_ENDLESS = 335;
constexpr unsigned IDS_NO_DISK = 340;
constexpr unsigned IDS_TEMPO_RANGE = 341;
constexpr unsigned IDS_NO_DEVICE = 342;    // then why, from the sequencer
constexpr unsigned IDS_APP_CAPTION = 350;  // "Nuv"
constexpr unsigned IDS_SETTING_NOT_SAVED = 351;
constexpr unsigned IDS_SOUNDFONT_FILTER = 352;
constexpr unsigned IDS_OWN_DRIVER = 353;  // after FluidSynth's own choice of driver
constexpr unsigned IDS_NO_FLUIDSYNTH = 354;
constexpr unsigned IDS_ENVIRONMENT_FIRST = 355;  // after NUV_AUDIO_DRIVER=...
constexpr unsigned IDS_PLAY_BAR = 319;           // the stop dialog's "Ölçü N / M": %d the bar, %d the bars
constexpr unsigned IDS_PLAY_NO_KUDUM = 356;      // the stop dialog's usul line when no kudüm is heard
constexpr unsigned IDS_SOUNDFONT_CAPTION = 357;  // the SoundFont's file dialog
// The sequencer.
constexpr unsigned IDS_SEQ_NO_LIBRARY = 360;  // each then which one and why, where the sequencer says
constexpr unsigned IDS_SEQ_NO_SYNTHESIZER = 361;
constexpr unsigned IDS_SEQ_NO_SOUNDFONT = 362;
constexpr unsigned IDS_SEQ_NO_AUDIO_OUTPUT = 363;
constexpr unsigned IDS_SEQ_NOT_PLAYED = 364;
constexpr unsigned IDS_SEQ_NOT_READ = 365;
constexpr unsigned IDS_SEQ_INVALID_FILE = 366;
constexpr unsigned IDS_SEQ_NOT_SAVED = 367;
constexpr unsigned IDS_SEQ_OPEN_ALREADY = 368;
constexpr unsigned IDS_SEQ_NO_GAIN = 369;
constexpr unsigned IDS_SEQ_OTHER = 370;
constexpr unsigned IDS_SEQ_NO_SUCH_DRIVER = 371;  // why, where FluidSynth says nothing
constexpr unsigned IDS_SEQ_NO_FILE_BESIDE = 372;  // why: %s the file driver's file, %s the system's reason
constexpr unsigned IDS_SEQ_NO_READER = 373;       // why: %s the file driver's file, a pipe nobody reads
constexpr unsigned IDS_SEQ_STUCK = 374;           // why: the device stopped taking the sound
// Usul names a score's source gives.
constexpr unsigned IDS_USUL_PLAYED_AS = 430;   // %s the source's name, %s the catalogue's name it stands for
constexpr unsigned IDS_USUL_NO_PATTERN = 431;  // %s the source's name, %d its beats
// Importing scores.
constexpr unsigned IDS_IMPORT_CANNOT_OPEN = 720;
constexpr unsigned IDS_IMPORT_UNREADABLE = 721;
constexpr unsigned IDS_IMPORT_NOT_A_SCORE = 722;
constexpr unsigned IDS_IMPORT_MISMATCH = 723;  // %s: the format the name says, %s: the one the content looks like
constexpr unsigned IDS_FORMAT_NOTE = 724;
constexpr unsigned IDS_FORMAT_MUSICXML = 725;
constexpr unsigned IDS_FORMAT_MXL = 726;
constexpr unsigned IDS_FORMAT_SYMBTR = 727;
constexpr unsigned IDS_XML_BROKEN = 728;  // %s: the parser's words, %s: the byte
constexpr unsigned IDS_XML_TIMEWISE = 729;
constexpr unsigned IDS_XML_NOT_PARTWISE = 730;
constexpr unsigned IDS_XML_NO_SUCH_PART = 731;  // %d: the part asked for
constexpr unsigned IDS_XML_NO_NOTES = 732;
constexpr unsigned IDS_MXL_CANNOT_OPEN = 733;
constexpr unsigned IDS_MXL_NOT_AN_ARCHIVE = 734;
constexpr unsigned IDS_MXL_NO_SCORE = 735;
constexpr unsigned IDS_SYMBTR_NO_COLUMNS = 736;
constexpr unsigned IDS_SYMBTR_NO_NOTES = 737;
constexpr unsigned IDS_APPROXIMATED = 738;  // %s: what was approximated, by kind
constexpr unsigned IDS_APPROX_SPLIT = 739;  // each of these: %d, how often
constexpr unsigned IDS_APPROX_ROUNDED = 740;
constexpr unsigned IDS_APPROX_GRACE = 741;
constexpr unsigned IDS_APPROX_VOICE = 742;
constexpr unsigned IDS_APPROX_OCTAVE = 743;
constexpr unsigned IDS_APPROX_ACCIDENTAL = 744;
constexpr unsigned IDS_APPROX_COMPLETED = 745;
constexpr unsigned IDS_IMPORT_NO_READER = 746;  // %s: the program that reads the format
constexpr unsigned IDS_MXL_ENCRYPTED = 747;
constexpr unsigned IDS_MXL_METHOD = 748;     // %s: libzip's words
constexpr unsigned IDS_MXL_TOO_LARGE = 749;  // %d: the most, in MiB
constexpr unsigned IDS_MXL_DAMAGED = 750;    // %s: libzip's words
constexpr unsigned IDS_MXL_SIZE_MISMATCH = 751;
constexpr unsigned IDS_MXL_EMPTY = 752;
constexpr unsigned IDS_IMPORT_TOO_LONG = 753;  // %d: the most characters of the note line
constexpr unsigned IDS_APPROX_UNREAD = 754;    // %d: how many, %d: the first one's bar
constexpr unsigned IDS_XML_TOO_LARGE = 755;    // %d: the most tags read
constexpr unsigned IDS_APPROX_IN_BAR = 756;    // %d: the bar of what was approximated
constexpr unsigned IDS_APPROX_IN_BARS = 757;   // %d, %d: the first and the last bar of it
// The note file's settings.
constexpr unsigned IDS_WRITE_SETTINGS = 390;  // the window menu's "Ayarları notaya yaz"
constexpr unsigned IDS_SETTINGS_CAPTION = 391;
constexpr unsigned IDS_SETTING_LINE_FAULT = 392;  // %d: the line of the file
constexpr unsigned IDS_SETTINGS_CUT = 393;        // %d: the line of the file
constexpr unsigned IDS_SETTING_UNUSED = 394;      // %s: the setting as key=value
constexpr unsigned IDS_NO_NOTE_FILE = 395;
constexpr unsigned IDS_SETTINGS_NOT_WRITTEN = 396;  // %s: why, from the system
// The practice player.
constexpr unsigned IDS_PLAY_SPEED = 380;  // %s the speed in percent of the written tempos
constexpr unsigned IDS_PLAY_LOOP = 381;   // %s the bars looped and the pass
constexpr unsigned IDS_PLAY_SPAN = 382;   // %s the bars played
constexpr unsigned IDS_PLAY_MUTED = 383;  // %s the parts muted
constexpr unsigned IDS_PLAY_PAUSED = 384;
constexpr unsigned IDS_PART_FIRST = 385;  // the parts, as a player mutes them
constexpr unsigned IDS_PART_SECOND = 386;
constexpr unsigned IDS_PART_KUDUM = 387;
constexpr unsigned IDS_PLAY_PAUSE = 388;   // the pause button, playing
constexpr unsigned IDS_PLAY_RESUME = 389;  // and paused
// The score.
constexpr unsigned IDS_SAVE_SCORE = 900;  // the window menu's entries
constexpr unsigned IDS_SAVE_MUSICXML = 901;
constexpr unsigned IDS_SCORE_FILTER = 902;
constexpr unsigned IDS_MUSICXML_FILTER = 903;
constexpr unsigned IDS_SCORE_DRAWING = 904;  // the score window's lines
constexpr unsigned IDS_NO_LILYPOND = 905;
constexpr unsigned IDS_SCORE_FAILED = 906;
constexpr unsigned IDS_NO_PIECE = 907;            // a save command before a piece is read
constexpr unsigned IDS_SCORE_NOT_SAVED = 908;     // %s the file, %s the system's reason
constexpr unsigned IDS_SCORE_KIND = 909;          // a page file name of another extension
constexpr unsigned IDS_MUSICXML_KIND = 910;       // a MusicXML file name of another extension
constexpr unsigned IDS_MXL_NOT_MADE = 911;        // %s why
constexpr unsigned IDS_SAVE_SCORE_CAPTION = 912;  // the file dialogs' and messages' captions
constexpr unsigned IDS_SAVE_MUSICXML_CAPTION = 913;
// The piece's sound saved into an audio file.
constexpr unsigned IDS_SAVE_AUDIO = 820;  // the window menu's "Sesi kaydet…"
constexpr unsigned IDS_SAVE_AUDIO_CAPTION = 821;
constexpr unsigned IDS_NO_PIECE_TO_SAVE = 822;
constexpr unsigned IDS_AUDIO_FORMAT_UNKNOWN = 823;  // %s: the extensions written
constexpr unsigned IDS_AUDIO_NOT_SAVED = 824;       // %s: why
// The language of the program, chosen in the window menu.
constexpr unsigned IDS_LANGUAGE_TURKISH = 400;  // each language's name in itself
constexpr unsigned IDS_LANGUAGE_ENGLISH = 401;
constexpr unsigned IDS_LANGUAGE_NEXT_START = 402;  // in the language chosen: from the next start on
// The SoundFont in use (1600-1609).
constexpr unsigned IDS_PLAY_SOUNDFONT = 1600;  // the stop dialog's line; %s: its name (SequencerSoundFontName)

// The program's entries of the window menu: multiples of 16 below the system's own commands.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDM_AUDIO_OUTPUT = 0x0020;
constexpr unsigned IDM_SOUNDFONT = 0x0030;
constexpr unsigned IDM_WRITE_SETTINGS = 0x0080;
constexpr unsigned IDM_SAVE_SCORE = 0x00A0;
constexpr unsigned IDM_SAVE_MUSICXML = 0x00B0;
constexpr unsigned IDM_SAVE_AUDIO = 0x00C0;
constexpr unsigned IDM_LANGUAGE_TURKISH = 0x00D0;
constexpr unsigned IDM_LANGUAGE_ENGLISH = 0x00E0;
