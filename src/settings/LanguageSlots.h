#pragma once
// The numbered texts of a language file, one name for each slot the program uses.
// A text is both caption and hint of the controls that show it unless said otherwise.

namespace nct::slot {

inline constexpr int kCount = 227;

inline constexpr int Time = 1;                  // "Time"
inline constexpr int Date = 2;                  // "Date"
inline constexpr int InHms = 3;                 // "In (H/M/S)"
inline constexpr int Hours = 4;                 // hours field
inline constexpr int Minutes = 5;               // minutes field
inline constexpr int Seconds = 6;               // seconds field, the warning's seconds
inline constexpr int TimeSettingGroup = 7;      // "Time Setting"
inline constexpr int TimeSetting0 = 8;          // entries 0..3 are slots 8..11
inline constexpr int Now = 11;                  // time setting 3, also the "Now" menu
inline constexpr int TimeSetting5 = 12;         // entries 5..9 are slots 12..16
inline constexpr int Monday = 17;               // Monday..Sunday are slots 17..23
inline constexpr int Parameter = 24;            // "Parameter"
inline constexpr int RemoteTarget = 25;         // "Remote IP"
inline constexpr int Browse = 26;               // "Browse"
inline constexpr int Schedule = 27;             // "Schedule"
inline constexpr int ColumnTask = 28;           // "Task" column
inline constexpr int ColumnDate = 29;           // "Date" column
inline constexpr int ColumnTime = 30;           // "Time" column
inline constexpr int ColumnRemaining = 31;      // "Remaining" column
inline constexpr int AddTask = 32;              // "Add Task"
inline constexpr int ModifyTask = 33;           // "Modify Task"
inline constexpr int RemoveTask = 34;           // "Remove Task"
inline constexpr int StartUpManager = 35;       // "Start-up Manager"
inline constexpr int ApplicationManager = 36;   // "Application Manager"
inline constexpr int TurnOffNow = 37;           // "Turn Off Now"
inline constexpr int RestartNow = 38;           // "Restart Now"
inline constexpr int StandbyNow = 39;           // "Standby Now"
inline constexpr int HibernateNow = 40;         // "Hibernate Now"
inline constexpr int LogOffNow = 41;            // "Log Off Now"
inline constexpr int LockWorkstationNow = 42;   // "Lock Workstation Now"
inline constexpr int Options = 43;              // "Options"
inline constexpr int Information = 44;          // "Information"
inline constexpr int Help = 45;                 // "Help"
inline constexpr int About = 46;                // "About..."
inline constexpr int TestConnection = 49;       // "Test Connection"
inline constexpr int TaskWord = 50;             // "Task"
inline constexpr int FirstTaskKind = 51;        // the 28 kinds are slots 51..78
inline constexpr int LastTaskKind = 78;
inline constexpr int ErrorTimePassed = 79;      // the time has passed or the interval is zero
inline constexpr int FeatureUnavailable = 80;
inline constexpr int ErrorKindUnavailable = 81; // the kind is not available here
inline constexpr int ChooseRemoteComputer = 83; // Test Connection or a private message to this computer
inline constexpr int CPUUsageHint = 84;         // hint of the CPU usage gauge
inline constexpr int BatteryHint = 85;          // hint of the battery gauge
inline constexpr int Password = 91;             // "Password"
inline constexpr int LowBattery = 92;           // "Low battery protection"
inline constexpr int Servers = 93;              // "Servers"
inline constexpr int Clients = 94;              // "Clients"
inline constexpr int Add = 95;                  // "Add"
inline constexpr int Remove = 96;               // "Remove"
inline constexpr int Refresh = 97;              // "Refresh"
inline constexpr int ErrorInvalidIp = 98;       // the IP address is invalid
inline constexpr int Cancel = 100;              // "Cancel"
inline constexpr int Applications = 101;        // "Applications" group of the application manager
inline constexpr int Name = 102;                // "Name"
inline constexpr int Path = 103;                // "Path" column
inline constexpr int AskRemove = 104;           // remove the selected entries?
inline constexpr int WarningCaption = 105;      // caption of the warning window
inline constexpr int Restore = 106;             // "Restore"
inline constexpr int Exit = 107;                // "Exit"
inline constexpr int KeyboardTasks = 108;       // "Keyboard Tasks"
inline constexpr int TaskGroup = 109;           // "Task" group of the main window
inline constexpr int ApplicationWord = 110;     // "Application" group, field and column
inline constexpr int Key = 111;                 // "Key" group, field and column
inline constexpr int RemoteControl = 113;       // "Remote Control Settings"
inline constexpr int RemoteColumn = 114;        // "Remote" column of the remote-control dialog
inline constexpr int ButtonColumn = 115;        // "Button" column of the remote-control dialog
inline constexpr int Run = 116;                 // "Run": start a program
inline constexpr int End = 117;                 // "End": end the selected applications
inline constexpr int Clear = 118;               // "Clear"
inline constexpr int ErrorNoDownloadFolder = 121; // the download folder does not exist
inline constexpr int ErrorWrongPassword = 126;  // wrong password
inline constexpr int ErrorPasswordsDiffer = 127; // the two passwords differ
inline constexpr int TurnOff15 = 132;           // "Turn Off in 15 minutes"
inline constexpr int TurnOff30 = 133;           // "Turn Off in 30 minutes"
inline constexpr int TurnOff60 = 134;           // "Turn Off in 60 minutes"
inline constexpr int HotKeys = 135;             // "Hot Keys"
inline constexpr int RemoteGranted = 136;      // remote access granted ("sdnack")
inline constexpr int ConnectionFailed = 137;    // after a remote target whose request failed
inline constexpr int RemoteTaskSet = 138;      // a task was set remotely ("sdninf")
inline constexpr int IdleTimeManager = 139;     // "Idle Time Manager"
inline constexpr int IdleSettings = 140;        // "Idle Settings" group
inline constexpr int IdleExemptApplications = 141; // "Disable idle settings for applications" group
inline constexpr int IdleEnable = 142;          // "Enable"
inline constexpr int IdleDisable = 143;         // "Disable"
inline constexpr int IdleAfter = 144;           // "After": third column of the idle settings
inline constexpr int WordDays = 150;            // the word for days
inline constexpr int BatteryGroup = 155;        // "Battery" group of the about box
inline constexpr int RemotePrompt = 157;       // may %1 control this computer? %2: the request
inline constexpr int ErrorCannotBind = 158;     // this kind cannot be bound here
inline constexpr int Modify = 161;              // "Modify"
inline constexpr int BatteryStatus = 163;       // about box: the status label
inline constexpr int BatteryHigh = 164;         // about box: the states high, low, critical, charging
inline constexpr int BatteryLow = 165;
inline constexpr int BatteryCritical = 166;
inline constexpr int BatteryCharging = 167;
inline constexpr int BatteryUnknown = 168;      // about box: an unknown value
inline constexpr int BatteryLifeTime = 169;     // about box: the remaining life time label
inline constexpr int BatteryFullLifeTime = 170; // about box: the full life time label
inline constexpr int BatteryNotAvailable = 171; // about box: no battery information
inline constexpr int File = 174;                // "File"
inline constexpr int Contents = 175;            // "Contents"
inline constexpr int NeedAdministrator = 176;   // administrative rights are required
inline constexpr int Lock = 177;                // the lock command while unlocked
inline constexpr int Unlock = 178;              // the lock command while locked
inline constexpr int GeneralSettings = 179;     // "General Settings"
inline constexpr int RemoteSettings = 180;      // "Remote Settings"
inline constexpr int ClientGroups = 181;        // "Client Groups"
inline constexpr int CustomTasks = 183;         // "Custom Tasks"
inline constexpr int Method = 184;              // "Method"
inline constexpr int TimeSetting4 = 185;        // "hourly"
inline constexpr int Inactive = 186;            // Remaining column of an inactive task
inline constexpr int LoadTasks = 187;           // "Load Tasks"
inline constexpr int SaveTasks = 188;           // "Save Tasks"
inline constexpr int UnknownRemoteTask = 189;  // a remote request names no task
inline constexpr int PrivateMessage = 190;      // "Send Private Message"
inline constexpr int RemoteDenied = 191;       // remote access refused
inline constexpr int CurrentUser = 193;         // scope of a start-up entry: the current user
inline constexpr int AllUsers = 194;            // scope of a start-up entry: all users
inline constexpr int Delay = 195;               // "Delay" column of the start-up and wake-up managers
inline constexpr int SetDelay = 196;            // "Set Delay"
inline constexpr int Ready = 197;               // "Startup": shown in the pane at start, the start-up manager's scope column
inline constexpr int ThisComputer = 198;        // first entry of the remote targets
inline constexpr int RemoveAll = 200;           // "Remove All"
inline constexpr int NewerVersion = 201;        // "A newer version of Nocturo is available."
inline constexpr int AskOpenUpgradePage = 202;  // "Do you want to open the download page?"
inline constexpr int CheckUpdate = 203;         // "Check for update"
inline constexpr int NoNewerVersion = 204;      // "No newer version is available."
inline constexpr int BluetoothSettings = 206;   // "Bluetooth Settings"
inline constexpr int WakeUpManager = 213;       // "Wake-up Manager"
inline constexpr int DontAskAgain = 216;       // the prompt's check box
inline constexpr int AskHibernate = 217;        // question before hibernating
inline constexpr int AskStandby = 218;          // question before standby
inline constexpr int WordFailed = 221;          // the word for failure
inline constexpr int TimeSetting10 = 222;       // "yearly"
inline constexpr int ACPowerOn = 226;           // log text when AC power returns
inline constexpr int ACPowerOff = 227;          // AC power lost

// The general settings, the password dialogs and the buttons they share.
inline constexpr int WeekendDays = 14;          // time setting 7, also the "Week-end Days" group
inline constexpr int Language = 48;             // "Language"
inline constexpr int AlwaysInMemory = 86;       // "Always in memory"
inline constexpr int WarnBeforeTasks = 87;      // "Warning before executing tasks"
inline constexpr int BeepBeforeTasks = 88;      // "Beep before executing tasks"
inline constexpr int HiddenMode = 90;           // "Hidden Mode"
inline constexpr int Ok = 99;                   // "OK"
inline constexpr int ColorGroup = 119;          // "Color"
inline constexpr int DownloadDirectory = 120;   // "Download Directory"
inline constexpr int ConfirmPassword = 128;     // "Confirm Password"
inline constexpr int ChangePassword = 129;      // caption of the change-password dialog
inline constexpr int PasswordProtection = 145;  // "Password Protection" group
inline constexpr int WakeUpSong = 146;          // "Wake up song"
inline constexpr int ShowCpuUsage = 147;        // "Show CPU Usage"
inline constexpr int ShowBatteryLifetime = 148; // "Show Battery Lifetime"
inline constexpr int DisableTaskManager = 149;  // "Disable Task Manager"
inline constexpr int BeepWhenExecuting = 151;   // "Beep when executing tasks"
inline constexpr int UseWinLirc = 152;          // "Use WinLirc"
inline constexpr int WindowsAutologon = 153;    // "Windows Autologon"
inline constexpr int ShowRemainingTime = 159;   // "Show Remaining Time"
inline constexpr int Apply = 160;               // "Apply"
inline constexpr int NtService = 172;           // "NT Service"
inline constexpr int AutorunCurrentUser = 173;  // "Autorun only for current user"
inline constexpr int BalloonHints = 205;        // "Balloon Hints"

// The caption slot of time setting 0..10.
constexpr int timeSetting(int code)
{
    if (code <= 3)
        return TimeSetting0 + code;
    if (code == 4)
        return TimeSetting4;
    if (code <= 9)
        return TimeSetting5 + code - 5;
    return TimeSetting10;
}

} // namespace nct::slot
