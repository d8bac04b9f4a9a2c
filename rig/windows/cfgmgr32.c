// A stand-in cfgmgr32.dll for wine 8.0 (Debian 12), for the rig only: never shipped.
// hidapi 0.13's Windows backend needs three functions of the configuration manager that wine
// 8.0 lacks or stubs: an interface's property (absent: hid_init gives up, "resolve DLL
// functions"), the size of the interface list (a stub that fails) and the list itself (a stub
// that raises an exception). They are answered here through wine's SetupAPI
// (SetupDiGetClassDevs, SetupDiEnumDeviceInterfaces, SetupDiGetDeviceInterfaceDetail,
// SetupDiGetDeviceInstanceId), under names of their own: setup.sh writes the .def that exports
// them under the configuration manager's names, and forwards every other export where wine's
// own cfgmgr32 forwards it.
#define _CFGMGR32_
#include <initguid.h>
#include <windows.h>
#include <cfgmgr32.h>
#include <devpkey.h>
#include <setupapi.h>

#include <string.h>

// The present (or all) interfaces of a class as a double-NUL list; *needed in WCHARs.
static CONFIGRET ListInterfaces(const GUID *guid, ULONG flags, WCHAR *buffer, ULONG capacity,
                                ULONG *needed) {
  DWORD which = DIGCF_DEVICEINTERFACE;
  if (!(flags & CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES)) which |= DIGCF_PRESENT;
  HDEVINFO set = SetupDiGetClassDevsW(guid, NULL, NULL, which);
  if (set == INVALID_HANDLE_VALUE) return CR_FAILURE;
  ULONG total = 0;
  SP_DEVICE_INTERFACE_DATA iface = {sizeof iface};
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, NULL, guid, i, &iface); i++) {
    BYTE detail_buffer[4096];
    SP_DEVICE_INTERFACE_DETAIL_DATA_W *detail = (SP_DEVICE_INTERFACE_DETAIL_DATA_W *)detail_buffer;
    detail->cbSize = sizeof *detail;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, sizeof detail_buffer, NULL, NULL))
      continue;
    ULONG length = (ULONG)wcslen(detail->DevicePath) + 1;
    if (buffer && total + length < capacity)
      memcpy(buffer + total, detail->DevicePath, length * sizeof(WCHAR));
    total += length;
  }
  SetupDiDestroyDeviceInfoList(set);
  total += 1;
  *needed = total;
  if (!buffer) return CR_SUCCESS;
  if (total > capacity) return CR_BUFFER_SMALL;
  buffer[total - 1] = L'\0';
  return CR_SUCCESS;
}

// How many WCHARs the interface list of `guid` takes.
CONFIGRET WINAPI InterfaceListSize(PULONG length, LPGUID guid, DEVINSTID_W id, ULONG flags) {
  if (!length || !guid) return CR_INVALID_POINTER;
  if (id) return CR_INVALID_DEVICE_ID;  // hidapi asks for no device in particular
  return ListInterfaces(guid, flags, NULL, 0, length);
}

// The interface list of `guid` into `buffer`.
CONFIGRET WINAPI InterfaceList(LPGUID guid, DEVINSTID_W id, PZZWSTR buffer, ULONG length,
                               ULONG flags) {
  ULONG needed = 0;
  if (!guid || !buffer) return CR_INVALID_POINTER;
  if (id) return CR_INVALID_DEVICE_ID;
  return ListInterfaces(guid, flags, buffer, length, &needed);
}

// An interface's property: only its device's instance id, all hidapi asks for.
CONFIGRET WINAPI InterfaceProperty(LPCWSTR path, const DEVPROPKEY *key, DEVPROPTYPE *type,
                                   PBYTE buffer, PULONG size, ULONG flags) {
  (void)flags;
  if (!path || !key || !type || !size) return CR_INVALID_POINTER;
  if (memcmp(key, &DEVPKEY_Device_InstanceId, sizeof *key) != 0) return CR_NO_SUCH_VALUE;
  HDEVINFO set = SetupDiCreateDeviceInfoList(NULL, NULL);
  if (set == INVALID_HANDLE_VALUE) return CR_FAILURE;
  SP_DEVICE_INTERFACE_DATA iface = {sizeof iface};
  SP_DEVINFO_DATA dev = {sizeof dev};
  BYTE detail_buffer[4096];
  SP_DEVICE_INTERFACE_DETAIL_DATA_W *detail = (SP_DEVICE_INTERFACE_DETAIL_DATA_W *)detail_buffer;
  detail->cbSize = sizeof *detail;
  WCHAR id[512];
  DWORD needed = 0;
  CONFIGRET cr = CR_NO_SUCH_DEVICE_INTERFACE;
  if (SetupDiOpenDeviceInterfaceW(set, path, 0, &iface) &&
      SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, sizeof detail_buffer, NULL, &dev) &&
      SetupDiGetDeviceInstanceIdW(set, &dev, id, ARRAYSIZE(id), &needed)) {
    ULONG bytes = (ULONG)((wcslen(id) + 1) * sizeof(WCHAR));
    *type = DEVPROP_TYPE_STRING;
    if (!buffer || *size < bytes) {
      cr = CR_BUFFER_SMALL;
    } else {
      memcpy(buffer, id, bytes);
      cr = CR_SUCCESS;
    }
    *size = bytes;
  }
  SetupDiDestroyDeviceInfoList(set);
  return cr;
}
