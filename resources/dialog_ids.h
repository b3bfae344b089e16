/* Control ids and template texts of the main (101, 115), package contents (105) and license
   (114) dialogs. */
#ifndef NV_RESOURCES_DIALOG_IDS_H
#define NV_RESOURCES_DIALOG_IDS_H

#define IDC_MAIN_PROMPT 1001
#define IDC_MAIN_INSTALL 1002
#define IDC_MAIN_EXTRACT 1003
#define IDC_MAIN_CLOSE 1004
#define IDC_MAIN_ICON 1005
#define IDC_MAIN_DESCRIPTION 1006
#define IDC_CONTENTS_LIST 1008
#define IDC_LICENSE_TEXT 1012
/* The main dialog's system-menu item that opens the package contents (0xFF0). */
#define IDM_VIEW_CONTENTS 4080

#define NV_EN_MAIN_INSTALL "&Install"
#define NV_JA_MAIN_INSTALL "インストール(&I)"
#define NV_EN_MAIN_EXTRACT "&Extract..."
#define NV_JA_MAIN_EXTRACT "展開(&E)..."
#define NV_EN_MAIN_CLOSE "&Close"
#define NV_JA_MAIN_CLOSE "閉じる(&C)"
#define NV_EN_CONTENTS_CAPTION "Package Contents"
#define NV_JA_CONTENTS_CAPTION "パッケージの内容"
#define NV_EN_LICENSE_CAPTION "License Agreement"
#define NV_EN_LICENSE_ACCEPT "Accept"
#define NV_EN_LICENSE_CANCEL "Cancel"
#define NV_EN_LICENSE_PROMPT "Read the following license agreement. You must accept this license agreement to continue. Press the 'Accept' button if you agree with the license agreement."

#endif
