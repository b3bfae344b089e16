/* Resource ids shared by the resource script and the code. */
#ifndef NV_RESOURCES_RESOURCE_IDS_H
#define NV_RESOURCES_RESOURCE_IDS_H

#define IDD_MAIN 101
#define IDI_PROGRAM 102
#define IDD_CONTENTS 105
#define IDD_HELP 108
#define IDD_PROGRESS 110
#define IDC_PROGRESS_BAR 1011
#define IDD_LICENSE 114
#define IDD_MAIN_LARGE 115

#endif
