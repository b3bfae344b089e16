/* The program's texts, English and Japanese. One source for the Windows resource script
   (string table, help dialog) and for the console front end of the POSIX build. Narrow UTF-8
   literals: the resource script reads them under code page 65001, C++ prefixes them with u"". */
#ifndef NV_RESOURCES_STRINGS_H
#define NV_RESOURCES_STRINGS_H

/* Each id's texts are the macros NV_EN_ and NV_JA_ followed by the same number as the id's value,
   which string_table.cpp pastes together in NV_ROW. */
#define IDS_CAPTION 1
#define IDS_VIEW_CONTENTS 200
#define IDS_VERSION_LABEL 201
#define IDS_LAST_CONFIGURED 202
#define IDS_BROWSE_TITLE 300
#define IDS_PROMPT_INSTALL_EXTRACT 301
#define IDS_PROMPT_INSTALL 302
#define IDS_PROMPT_EXTRACT 303
/* The error messages run from 1000; no text is defined here for 1001. */
#define IDS_NOT_A_PACKAGE 1000
#define IDS_BAD_FOLDER 1002
#define IDS_NO_DISK_SPACE 1003
#define IDS_INSTALLER_NOT_STARTED 1004
#define IDS_EXTRACT_FAILED 1005
/* Column headings 2000 to 2003 name the date, time, size and file name columns. */
#define IDS_COLUMN_DATE 2000
#define IDS_COLUMN_TIME 2001
#define IDS_COLUMN_SIZE 2002
#define IDS_COLUMN_FILENAME 2003
/* 3000 names a font face for the description rather than text shown to the user. */
#define IDS_DESCRIPTION_FACE 3000

/* Each text must stay one plain narrow literal, because string_table.cpp puts u"" in front of it
   and joins them into one char16_t literal. */
#define NV_EN_1 "Norvale Package Setup"
#define NV_JA_1 "Norvale パッケージ セットアップ"
/* The & marks the letter of the keyboard accelerator, as in the other menu and button texts. */
#define NV_EN_200 "&View Contents..."
#define NV_JA_200 "内容の表示(&V)..."
#define NV_EN_201 "Version: "
#define NV_JA_201 "バージョン: "
#define NV_EN_202 "Last Configured: "
#define NV_JA_202 "最終構成日時: "
#define NV_EN_300 "Select a folder to hold the extracted package contents."
#define NV_JA_300 "パッケージ内容を展開するファルダを選択してください。"
#define NV_EN_301 "Norvale Setup is ready to install the contents of this package.  Press 'Install' to run the installation program or press 'Extract...' to only extract the files."
#define NV_JA_301 "Norvale セットアップは、このパッケージの内容をインストールする準備ができました。インストール プログラムを実行するには [インストール] を、ファイルの展開のみを行うには [展開...] を押してください。"
#define NV_EN_302 "Norvale Setup is ready to install the contents of this package.  Press 'Install' to run the installation program or press 'Close' to exit."
#define NV_JA_302 "Norvale セットアップは、このパッケージの内容をインストールする準備ができました。インストール プログラムを実行するには [インストール] を、終了するには [閉じる] を押してください。"
#define NV_EN_303 "Press the 'Extract' button to save the package contents in a folder on your computer, or choose 'Close' to exit."
/* 303 has no Japanese text: the Japanese table leaves it out. */
#define NV_EN_1000 "A package definition file was not found.  The file is not a valid Norvale Package."
#define NV_JA_1000 "パッケージの定義が見つかりません。 このファイルは、有効なNorvale パッケージではありません。"
#define NV_EN_1002 "The package contents may not be extracted to the selected folder."
#define NV_JA_1002 "パッケージは、選択したフォルダに展開されません。"
/* Three %lu conversions in both languages, in the same order: bytes required, bytes available,
   then bytes to free; a printf-style formatter needs three unsigned long values for them. */
#define NV_EN_1003 "Not enough disk space is availble to extract the package:\n\n%lu bytes required\n\n%lu bytes available\n\nPlease make %lu bytes available and try again."
#define NV_JA_1003 "パッケージを展開するための十分な空き容量がありません。\n\n%lu バイトが必要です。\n\n%lu バイトが利用可能です。\n\n%lu バイトを確保して再度実行してください。"
#define NV_EN_1004 "Norvale Package Setup was unable to start the installation program.  Installation will not continue."
#define NV_JA_1004 "Norvale パッケージ セットアップは、インストレーション プログラムを開始できませんでした。インストレーションは続行されません。"
#define NV_EN_1005 "Norvale Package Setup was unable to extract the package properly.  Installation will not continue."
#define NV_JA_1005 "Norvale パッケージ セットアップは、パッケージを正しく解凍できませんでした。インストレーションは続行されません。"
#define NV_EN_2000 "Date"
#define NV_JA_2000 "日付"
#define NV_EN_2001 "Time"
#define NV_JA_2001 "時刻"
#define NV_EN_2002 "Size"
#define NV_JA_2002 "サイズ"
#define NV_EN_2003 "Filename"
#define NV_JA_2003 "ファイル名"
/* The description font differs by language, so the face name is kept with the texts rather than in
   the code. */
#define NV_EN_3000 "Arial"
#define NV_JA_3000 "ＭＳ Ｐゴシック"

/* The command-line help (dialog 108; the usage table of the POSIX build). */
#define NV_EN_HELP_CAPTION "Command Line Usage for Norvale Package Setup"
/* The help caption, the close button and the two column headings come before the four option rows. */
#define NV_JA_HELP_CAPTION "Norvale パッケージ セットアップのコマンド ラインの使用法"
#define NV_EN_HELP_CLOSE "Close"
#define NV_JA_HELP_CLOSE "閉じる"
#define NV_EN_HELP_PARAMETER "Parameter"
#define NV_JA_HELP_PARAMETER "パラメータ"
#define NV_EN_HELP_DESCRIPTION "Description"
#define NV_JA_HELP_DESCRIPTION "説明"
/* The option spellings are the same in both languages, so only the descriptions differ between the
   two help tables. */
#define NV_EN_HELP_OPT_HELP "/help, /h, /?"
#define NV_JA_HELP_OPT_HELP "/help, /h, /?"
#define NV_EN_HELP_DESC_HELP "Displays command line usage help (this dialog box)."
#define NV_JA_HELP_DESC_HELP "コマンド ラインの使用法のヘルプ (このダイアログ ボックス) を表示します。"
#define NV_EN_HELP_OPT_SILENT "/silent, /s"
#define NV_JA_HELP_OPT_SILENT "/silent, /s"
#define NV_EN_HELP_DESC_SILENT "Installs without user interaction."
#define NV_JA_HELP_DESC_SILENT "ユーザーの操作なしでインストールします。"
#define NV_EN_HELP_OPT_REBOOT "/reboot, /r"
#define NV_JA_HELP_OPT_REBOOT "/reboot, /r"
/* The reboot and force texts both state that they apply only together with /silent. */
#define NV_EN_HELP_DESC_REBOOT "Allow the system to reboot if installation requires it (only applicable with /silent)."
#define NV_JA_HELP_DESC_REBOOT "インストールで必要な場合にシステムの再起動を許可します (/silent と共に指定した場合のみ)。"
#define NV_EN_HELP_OPT_FORCE "/force, /f"
#define NV_JA_HELP_OPT_FORCE "/force, /f"
#define NV_EN_HELP_DESC_FORCE "Allow a downgrade or reinstall if already up to date (only applicable with /silent)."
#define NV_JA_HELP_DESC_FORCE "既に最新の場合でも、ダウングレードまたは再インストールを許可します (/silent と共に指定した場合のみ)。"

#endif
