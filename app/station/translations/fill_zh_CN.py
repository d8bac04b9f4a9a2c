#!/usr/bin/env python3
"""Fills quorvane_station_zh_CN.ts with the Simplified Chinese texts below.

Run after `make translations` has added new source texts: every text without a translation
here is reported, and the .ts file keeps it unfinished until one is added.
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

ZH = {
    # The list's form
    "The file is a spreadsheet (xlsx or ods), not text: open it and save it as 'Text (Tab delimited)'.":
        "该文件是电子表格（xlsx 或 ods），不是文本：请打开它，另存为“文本文件(制表符分隔)”。",
    "The file is a spreadsheet (xlsx), not text: open it and save it as 'Text (Tab delimited)'.":
        "该文件是电子表格（xlsx），不是文本：请打开它，另存为“文本文件(制表符分隔)”。",
    "The file is a spreadsheet (ods), not text: open it and save it as 'Text (Tab delimited)'.":
        "该文件是电子表格（ods），不是文本：请打开它，另存为“文本文件(制表符分隔)”。",
    "The file is a spreadsheet (xls), not text: open it and save it as 'Text (Tab delimited)'.":
        "该文件是电子表格（xls），不是文本：请打开它，另存为“文本文件(制表符分隔)”。",
    "The file holds NUL bytes: it is likely UTF-16 'Unicode text' without its byte-order mark. Save it as 'Text (Tab delimited)' or as 'Unicode text'.":
        "该文件含有 NUL 字节：它可能是没有字节顺序标记的 UTF-16“Unicode 文本”。请另存为“文本文件(制表符分隔)”或“Unicode 文本”。",
    "Line 2 has no TAB but commas or semicolons: is this a comma-separated file? Save it as tab-separated text ('Text (Tab delimited)').":
        "第 2 行没有制表符，却有逗号或分号：这是逗号分隔的文件吗？请另存为制表符分隔的文本（“文本文件(制表符分隔)”）。",
    # The list's summary
    "%1 B": "%1 字节",
    "%1 KB": "%1 KB",
    "%1 MB": "%1 MB",
    "Barcodes: %1. Size: %2. CRC: 0x%3.": "条码：%1 个。大小：%2。CRC：0x%3。",
    "The list was refused.": "该列表被拒绝。",
    "The file cannot be read: check the path, or close the program that holds it.":
        "无法读取该文件：请检查路径，或关闭正在占用它的程序。",
    "The file has %1 bytes; at most %2 fit. Remove some barcodes or value columns.":
        "该文件有 %1 字节，最多只能容纳 %2 字节。请删除一些条码或数值列。",
    "The list converts to %1 bytes; at most %2 fit. Remove some barcodes or value columns.":
        "该列表转换后有 %1 字节，最多只能容纳 %2 字节。请删除一些条码或数值列。",
    "Byte %1 of the file cannot be read as %2: the file is damaged or in another encoding. Save the list again from the spreadsheet as 'Text (Tab delimited)'.":
        "文件的第 %1 字节无法按 %2 读取：文件已损坏或使用了其他编码。请从电子表格重新另存为“文本文件(制表符分隔)”。",
    "The list holds no barcodes: loading it empties the devices.":
        "该列表不含任何条码：加载它会清空设备。",
    "This list holds no barcodes: loading it empties the devices. Go on?":
        "该列表不含任何条码：加载它会清空设备。是否继续？",
    "This list is not signed by a key this station trusts. Ask for the list with its signature (.minisig) and keep both in one folder.":
        "此列表没有本工作站信任的密钥签名。请索取带签名文件（.minisig）的列表，并将两者放在同一文件夹中。",
    "The file is empty. Its first line must name the columns, separated by TAB.":
        "该文件是空的。第一行必须写出各列的标题，用制表符分隔。",
    "Line 1 names %1 value columns; at most %2 fit. Remove the extra columns.":
        "第 1 行有 %1 个数值列，最多只能有 %2 个。请删除多余的列。",
    "Line %1: the barcode '%2' takes %3 bytes; at most %4 fit.":
        "第 %1 行：条码“%2”占 %3 个字节，最多只能占 %4 个字节。",
    "Line %1: the barcode '%2' has %3 characters; it must have %4. Untick the 13-digit check for shorter barcodes.":
        "第 %1 行：条码“%2”有 %3 个字符，必须正好是 %4 个。较短的条码请取消勾选 13 位检查。",
    "The list has %1 barcodes; at most %2 fit. Split it into smaller lists.":
        "该列表有 %1 个条码，最多只能有 %2 个。请拆分成较小的列表。",
    "Lines %1 and %2 hold the same barcode '%3'. Remove one of them.":
        "第 %1 行和第 %2 行是同一个条码“%3”。请删除其中一行。",
    "Line %1 holds the character '%2', which this program cannot store. Replace it.":
        "第 %1 行含有本程序无法保存的字符“%2”。请替换它。",
    # Plain words
    "The device did not take what was sent to it within 4 seconds. Check the cable, unplug the device, plug it in again and start again.":
        "设备在 4 秒内没有接收发送给它的数据。请检查数据线，拔下设备，重新插上，然后重新开始。",
    "No barcode device was found, or the one found did not answer as one. Check that it is plugged in, then start again.":
        "没有找到条码设备，或者找到的设备没有正常应答。请检查设备已插好，然后重新开始。",
    "The device was found but could not be opened. Unplug it, plug it in again and start again.":
        "找到了设备，但无法打开它。请拔下设备，重新插上，然后重新开始。",
    "The device stopped taking commands while its memory was being erased. Check the cable and load it again.":
        "擦除设备存储时，设备停止接收命令。请检查数据线，然后重新加载。",
    "The device did not confirm that its memory was erased. Check the cable and load it again.":
        "设备没有确认存储已擦除。请检查数据线，然后重新加载。",
    "The device stopped taking data while it was being written. Check the cable and load it again.":
        "写入时设备停止接收数据。请检查数据线，然后重新加载。",
    "The device did not confirm the data written to it. Check the cable and load it again.":
        "设备没有确认写入的数据。请检查数据线，然后重新加载。",
    "The device stopped answering while what was written was being read back. Check the cable and load it again.":
        "回读已写入的数据时设备停止应答。请检查数据线，然后重新加载。",
    "The device did not send back what was written to it. Check the cable and load it again.":
        "设备没有送回写入的数据。请检查数据线，然后重新加载。",
    "The device stopped answering at the very end of the load. Load it again.":
        "加载即将结束时设备停止应答。请重新加载。",
    "Other devices came or went while it restarted, and they cannot be told apart. Load the devices one at a time, or use devices that each tell their own serial number, then start again.":
        "设备重启期间有其他设备接入或拔出，而它们无法区分。请一次只加载一台设备，或使用各有自己序列号的设备，然后重新开始。",
    "The device was plugged in again before it had restarted, so it was not loaded. Start again to load it.":
        "设备在重启完成前被重新插入，因此没有加载。请重新开始以加载它。",
    "What the device holds is not what was written to it. Load it again; if this happens again, the device may be faulty.":
        "设备中保存的内容与写入的内容不一致。请重新加载；如果再次出现，设备可能有故障。",
    "The device did not confirm the end of the load. Load it again; if this happens again, the device may be faulty.":
        "设备没有确认加载结束。请重新加载；如果再次出现，设备可能有故障。",
    "The device is in its loading mode: press its button twice to start using it again.":
        "设备处于加载模式：连按两下设备上的按钮，即可重新使用设备。",
    "The device is told to restart into its loader, which takes a few seconds.":
        "正在让设备重启进入加载模式，需要几秒钟。",
    # How each job ended, in plain words
    "The list is written. Press the device's button twice to start using it.":
        "列表已写入。连按两下设备上的按钮，即可开始使用。",
    "The list is written. The device is ready to use.": "列表已写入。设备可以使用了。",
    "The device holds this list. Press its button twice to start using it again.":
        "设备中已是此列表。连按两下设备上的按钮，即可重新使用设备。",
    "The device holds this list.": "设备中已是此列表。",
    "The device is erased and holds no list now. Load a list into it before it is used.":
        "设备已清除，现在没有任何列表。使用前请先加载列表。",
    "The device's list is read. Press its button twice to start using it again.":
        "已读出设备中的列表。连按两下设备上的按钮，即可重新使用设备。",
    "The device's list is read.": "已读出设备中的列表。",
    "The device holds this list already, so nothing was written. Press its button twice to start using it again.":
        "设备中已是此列表，因此没有写入任何内容。连按两下设备上的按钮，即可重新使用设备。",
    "The device holds this list already, so nothing was written.":
        "设备中已是此列表，因此没有写入任何内容。",
    "The device holds no list. Load it to write this one.":
        "设备中没有列表。请加载，写入此列表。",
    "The device holds another list. Load it to write this one.":
        "设备中是另一个列表。请加载，写入此列表。",
    "Stopped as asked while the device was being written: it holds no complete list. Load it again before it is used.":
        "已按要求在写入设备时停止：设备中没有完整的列表。使用前请重新加载。",
    "Stopped as asked before anything was written: the device holds what it held.":
        "已按要求在写入任何内容之前停止：设备保持原样。",
    "The job failed after it began to change the device, which holds no complete list now: the log tells why. Load it again before it is used.":
        "任务在开始修改设备后失败，设备现在没有完整的列表，原因见日志。使用前请重新加载。",
    "The job failed before anything was written: the log tells why. Check the cable, then start again.":
        "任务在写入任何内容之前失败，原因见日志。请检查数据线，然后重新开始。",
    "The device was not found. Check that it is plugged in, then start again.":
        "没有找到设备。请检查设备是否已插好，然后重新开始。",
    "Nothing was sent: other devices present cannot be told apart from this one. Load the devices one at a time.":
        "没有发送任何内容：无法将此设备与其他已连接的设备区分开。请一次只加载一台设备。",
    "Nothing was sent: another program is working on this device. Start again once it has finished.":
        "没有发送任何内容：另一个程序正在处理此设备。请等它完成后重新开始。",
    "The station's record says the device holds this list already, so it was left alone.":
        "工作站的记录表明设备中已是此列表，因此没有动它。",
    # The command line's words
    "Stopped": "已停止",
    "Recorded as up to date": "记录为已是最新",
    "%1 devices: ": "%1 台设备：",
    "%1 done": "%1 台完成",
    "%1 already held the list": "%1 台已有此列表",
    "%1 left alone on the record": "%1 台按记录未动",
    "%1 stopped": "%1 台已停止",
    "%1 failed": "%1 台失败",
    ", ": "，",
    "count": "已达数量",
    "timeout": "超时",
    "interrupted": "被中断",
    "Disarmed (%1): %2 written, %3 already held the list": "已解除（%1）：%2 台已写入，%3 台已有此列表",
    ", %1 stopped": "，%1 台已停止",
    ", %1 failed.": "，%1 台失败。",
    # Stopping
    "Loading mode: press its button twice": "加载模式：请连按两下设备上的按钮",
    "%1 Stopped: %2.": "%1已停止：%2 台。",
    "Stop the jobs on %1? A job has begun to erase or write its device: stopped now, that device holds no complete list until it is loaded again.":
        "要停止 %1 上的任务吗？有任务已开始擦除或写入设备：现在停止，该设备在重新加载之前没有完整的列表。",
    "Auto-load ends with them.": "自动加载也随之结束。",
    "Stopping the jobs on %1: each ends at its next step.": "正在停止 %1 上的任务：每个任务在下一步结束。",
    "Stopping: Auto-load ends.": "正在停止：自动加载结束。",
    "Stopping.": "正在停止。",
    "Signed: %1": "签名：%1",
    "Signed by key %1.": "由密钥 %1 签名。",
    "Details": "详细信息",
    "&Details": "详细信息(&D)",
    "Shows the refusal as the list's check tells it": "显示列表检查给出的拒绝原因",
    "Barcode lists and spreadsheets (*.txt *.tsv *.csv *.xlsx *.xls *.ods);;All files (*)":
        "条码列表和电子表格 (*.txt *.tsv *.csv *.xlsx *.xls *.ods);;所有文件 (*)",
    # The report
    "Sent nothing for the list: %1": "没有发送此列表的记录：%1",
    "Failed with no device: %1": "没有设备而失败：%1",
    "Damaged records: %1": "记录已损坏：%1",
    "Not read (links or no files): %1": "未读取（链接或没有文件）：%1",
    "The gate does not pass: %1": "未通过门槛：%1",
    "complete": "完整",
    "sent nothing for the list": "没有发送此列表的记录",
    "missing %1": "缺少 %1",
    "twice %1": "重复 %1",
    "%1 damaged": "%1 行已损坏",
    "%1 of another station": "%1 行属于其他工作站",
    "Station": "工作站",
    "Skipped": "已跳过",
    "Records": "记录",
    "failed: %1": "失败：%1",
    "List %1": "列表 %1",
    "%1 devices: %2 hold the list (%3 %), %4 of them already did, %5 do not":
        "%1 台设备：%2 台已有此列表（%3 %），其中 %4 台原本就有，%5 台没有",
    "No device has a line of the list: there is no evidence of it.":
        "没有任何设备有此列表的记录：没有证据表明它已加载。",
    # The devices present
    "in use, ready to be loaded": "正在使用，可以加载",
    "in its loading mode: press its button twice to use it, or load it":
        "处于加载模式：连按两下设备上的按钮即可使用，或加载列表",
    "ready to be loaded as it is (direct mode)": "可以直接加载（直接模式）",
    "not answering as a barcode device": "没有作为条码设备应答",
    "no serial number": "没有序列号",
    "serial %1": "序列号 %1",
    "the system tells no USB port": "系统没有提供 USB 端口",
    "USB port %1": "USB 端口 %1",
    "product %1": "产品 %1",
    # The watching command line
    "plugged in: loading it": "已插入：正在加载",
    "plugged in, not among the devices --only names: left alone": "已插入，不在 --only 指定的设备之中：不处理",
    "back from its loading mode: already done": "已退出加载模式：已经完成",
    "plugged in: waiting, as every device --count allows is being loaded":
        "已插入：正在等待，--count 允许的设备都在加载中",
    "plugged in: waiting while another device restarts into its loader":
        "已插入：正在等待另一台设备重启进入加载模式",
    "present: loading the new list where it does not hold it": "已连接：设备中没有新列表时加载新列表",
    "plugged in, worked by another program: loaded once it is free":
        "已插入，另一个程序正在处理它：空闲后再加载",
    "Armed with %1: %2 barcodes, %3 bytes, CRC %4. Plug devices in; Ctrl+C disarms.":
        "已就绪，列表 %1：%2 个条码，%3 字节，CRC %4。请插入设备；按 Ctrl+C 解除。",
    "Waiting for a list in %1: devices plugged in meanwhile are loaded once one comes. Ctrl+C ends.":
        "正在等待 %1 中的列表：在此期间插入的设备会在列表到达后加载。按 Ctrl+C 结束。",
    "Lamp: %1": "指示灯：%1",
    "Progress: %1": "进度：%1",
    "red (failed)": "红色（失败）",
    "green (done)": "绿色（完成）",
    "yellow (busy)": "黄色（忙）",
    # A refusal's figures on the command line
    "The list converts to %1 bytes; the limit is %2.": "该列表转换后有 %1 字节，上限是 %2 字节。",
    "The file has %1 bytes; the limit is %2.": "该文件有 %1 字节，上限是 %2 字节。",
    "Line 1 names %1 value columns; the limit is %2.": "第 1 行有 %1 个数值列，上限是 %2 个。",
    "Line %1: the barcode %2 has %3 bytes; the limit is %4.": "第 %1 行：条码 %2 占 %3 个字节，上限是 %4 个字节。",
    "Line %1: the barcode %2 has %3 bytes; exactly %4 are needed (--any-length takes 1 to %4).":
        "第 %1 行：条码 %2 占 %3 个字节，必须正好是 %4 个（--any-length 可接受 1 到 %4 个）。",
    "The list has %1 barcodes; the limit is %2.": "该列表有 %1 个条码，上限是 %2 个。",
    "Lines %1 and %2 both hold the barcode %3.": "第 %1 行和第 %2 行是同一个条码 %3。",
    "The character is '%1'.": "该字符是“%1”。",
    # The log
    "Message: %1": "提示：%1",
    # The device table
    "Ready": "就绪",
    "Working": "进行中",
    "Done": "完成",
    "Failed": "失败",
    "Already up to date": "已是最新",
    "In use (application)": "使用中（应用模式）",
    "Loader (ready to be written)": "加载模式（可写入）",
    "Direct (written as it is)": "直接模式（直接写入）",
    "Not answering": "无应答",
    "%1 %": "%1%",
    "%1 %, %2 left": "%1%，剩余 %2",
    "%1 (restarting)": "%1（正在重启）",
    "%1 (unplugged)": "%1（已拔出）",
    "none": "无",
    "Cannot be opened: %1. Another program may hold it, or this user may not open it: install the access rule as the administrator's guide tells, then plug the device in again.":
        "无法打开：%1。可能有其他程序正在占用它，或者当前用户没有权限：请按照管理员指南安装访问规则，然后重新插上设备。",
    "Another program holds it, or this user may not open it.": "另一个程序正在占用它，或者当前用户没有权限打开它。",
    "%1 (%2)": "%1（%2）",
    "Device": "设备",
    "Serial number": "序列号",
    "Mode": "模式",
    "State": "状态",
    "Progress": "进度",
    "Last result": "上次结果",
    # The station window
    "The list is refused: %1": "该列表被拒绝：%1",
    "Save the device's data": "保存设备数据",
    "Flash dumps (*.bin);;All files (*)": "闪存数据 (*.bin);;所有文件 (*)",
    "Erase the list stored in %1? The device will hold no list until one is loaded again.":
        "要擦除 %1 中保存的列表吗？在重新加载之前，设备中将没有列表。",
    "%1 is no longer there: nothing was started. Choose the devices again.":
        "%1 已不在了：没有开始任何操作。请重新选择设备。",
    "Devices: %1. Done: %2. Failed: %3.": "设备：%1 台。完成：%2 台。失败：%3 台。",
    "Stopped: %1": "已停止：%1",
    "Holds another list": "保存的是另一个列表",
    "Failed: %1": "失败：%1",
    "Already held this list": "已有此列表",
    "Loaded": "已加载",
    "Holds this list": "保存的是此列表",
    "Erased": "已擦除",
    "Read": "已读取",
    "Read, but not saved to %1: %2": "已读取，但未能保存到 %1：%2",
    "Read and saved to %1": "已读取并保存到 %1",
    "%1: %2": "%1：%2",
    "%1 is back from its loader. It is loaded again only once it is unplugged and plugged in again.":
        "%1 已退出加载模式。只有拔下并重新插上后，才会再次加载。",
    "Auto-load is on: every barcode device plugged in gets %1 (%2). A device that already holds it is left as it is.":
        "自动加载已开启：每台插入的条码设备都会写入 %1（%2）。已有此列表的设备保持不变。",
    "Auto-load is off.": "自动加载已关闭。",
    "A job has begun to erase or write its device. Stopped now, that device holds no complete list until it is loaded again. Stop anyway?":
        "有任务已开始擦除或写入设备。现在停止，该设备在重新加载之前将没有完整的列表。仍要停止吗？",
    "Stopping: each job ends at its next step.": "正在停止：每个任务会在下一步结束。",
    "The window closes once the jobs under way have stopped.": "进行中的任务停止后，窗口将关闭。",
    "Lo&ad selected (%1)": "加载所选（%1）(&A)",
    "&Verify selected (%1)": "校验所选（%1）(&V)",
    "Lo&ad all": "全部加载(&A)",
    "&Verify all": "全部校验(&V)",
    "Quorvane Station": "Quorvane 工作站",
    "D&isarm": "关闭自动加载(&I)",
    "Auto-load": "自动加载",
    "Auto-load is on: what it writes": "自动加载已开启：写入的内容",
    "Disarm": "关闭自动加载",
    "Ends Auto-load; jobs under way stop at their next step": "结束自动加载；进行中的任务会在下一步停止",
    "Barcode list": "条码列表",
    "&List:": "列表(&L)：",
    "The path of the tab-separated barcode list; the last five lists are offered":
        "制表符分隔的条码列表的路径；可选择最近使用的五个列表",
    "&Open...": "打开(&O)...",
    "Open a list": "打开列表",
    "Chooses the barcode list file": "选择条码列表文件",
    "Every barcode has &13 digits": "每个条码都是 13 位(&1)",
    "13-digit check": "13 位检查",
    "Refuses a list whose barcodes do not have exactly 13 characters": "拒绝条码不是正好 13 个字符的列表",
    "No list chosen yet.": "尚未选择列表。",
    "List summary": "列表摘要",
    "Devices": "设备",
    "The barcode devices present; select some to work on them, or none for all":
        "当前连接的条码设备；选中部分设备只处理它们，不选则处理全部",
    "&Read to file...": "读取到文件(&R)...",
    "&Erase...": "擦除(&E)...",
    "S&kip devices that hold this list": "跳过已有此列表的设备(&K)",
    "A&uto-load": "自动加载(&U)",
    "&Stop": "停止(&S)",
    "Load": "加载",
    "Writes the list into the selected devices, or into all": "把列表写入所选设备，或写入全部设备",
    "Verify": "校验",
    "Reads the selected devices, or all, and tells whether they hold the list":
        "读取所选设备或全部设备，并告知其中是否保存了此列表",
    "Read to file": "读取到文件",
    "Reads the selected device's data into a file": "把所选设备的数据读取到文件",
    "Erase": "擦除",
    "Erases the list stored in the selected devices": "擦除所选设备中保存的列表",
    "Skip if same": "相同则跳过",
    "Leaves a device that already holds this list as it is": "已有此列表的设备保持不变",
    "Loads the list into every device as it is plugged in, until disarmed":
        "每插入一台设备就写入列表，直到关闭自动加载",
    "Stop": "停止",
    "Stops the jobs under way at their next step": "在下一步停止进行中的任务",
    "Event log": "事件日志",
    "S&how:": "显示(&H)：",
    "All devices": "全部设备",
    "Show the log of": "显示日志",
    "Shows the log of every device, or of one": "显示全部设备或其中一台设备的日志",
    "&Copy log": "复制日志(&C)",
    "Save lo&g...": "保存日志(&G)...",
    "Copy log": "复制日志",
    "Copies the log as shown to the clipboard": "把当前显示的日志复制到剪贴板",
    "Save log": "保存日志",
    "Saves the log as shown into a text file": "把当前显示的日志保存为文本文件",
    "Every step of every job, with its time and device": "每个任务的每一步，附有时间和设备",
    "Open a barcode list": "打开条码列表",
    "%1 cannot be opened: %2. Another program may hold it, or this user may not open it: install the access rule as the administrator's guide tells, then plug it in again.":
        "无法打开 %1：%2。可能有其他程序正在占用它，或者当前用户没有权限：请按照管理员指南安装访问规则，然后重新插上。",
    "%1 plugged in (%2).": "%1 已插入（%2）。",
    "%1 unplugged.": "%1 已拔出。",
    "Save the log": "保存日志",
    "Text files (*.txt);;All files (*)": "文本文件 (*.txt);;所有文件 (*)",
    "The log could not be saved to %1: %2": "无法把日志保存到 %1：%2",
    "Log saved to %1.": "日志已保存到 %1。",
    "Load %1 into %2": "把 %1 加载到 %2",
    "Verify %1 against %2": "用 %2 校验 %1",
    "Erase %1": "擦除 %1",
    "Read %1": "读取 %1",
    "Devices: %1. Done: %2. Failed: %3. Already holding the list: %4.":
        "设备：%1 台。完成：%2 台。失败：%3 台。已有此列表：%4 台。",
    "What the chosen list holds, or what to change in a refused list":
        "所选列表的内容，或被拒绝的列表中需要修改的地方",
    "Refusal": "拒绝原因",
    "Why the list is refused, as its check tells it": "列表检查给出的拒绝原因",
    "Restarting into its loader": "正在重启进入加载模式",
    "Unplugged": "已拔出",
    "%1; holds no complete list": "%1；没有完整的列表",
    "Cannot be opened": "无法打开",
    "%1 plugged in again (%2).": "%1 已重新插入（%2）。",
    # The jobs' own texts
    "%1 barcode devices are present; working on %2": "当前连接了 %1 台条码设备；正在处理 %2",
    "%1 barcode devices are present, and the one found cannot be told apart from the others once it restarts into its loader (the system tells no USB port, and its serial number is missing or not its own). Nothing was sent to any of them.":
        "当前连接了 %1 台条码设备，找到的这台重启进入加载模式后无法与其他设备区分（系统没有提供 USB 端口，它的序列号缺失或不是它自己的）。没有向任何设备发送内容。",
    "Unplug the other devices and start again, or name one by a path that cannot change.":
        "请拔下其他设备后重新开始，或用不会改变的路径指定一台设备。",
    "Waiting for another device to finish its restart first: devices that cannot be told apart restart one at a time.":
        "正在等待另一台设备先完成重启：无法区分的设备一次只重启一台。",
    "The only barcode device present came back as its loader, which tells another serial number or none: %1":
        "当前唯一的条码设备以加载模式重新出现，但加载模式报告了另一个序列号或没有序列号：%1",
    "Could not be sure that the device which came back is the one restarted; nothing was written. It is left in its loading mode.":
        "无法确定重新出现的设备就是重启的那台；没有写入任何内容。设备停留在加载模式。",
    "The device came back without restarting into its loader (unplugged and plugged in again?); nothing was written.":
        "设备没有重启进入加载模式就重新出现了（被拔下又插上？）；没有写入任何内容。",
    "The device restarted into its loader, but another program took the loader first; nothing was written. It is left in its loading mode.":
        "设备已重启进入加载模式，但另一个程序先占用了它；没有写入任何内容。设备仍处于加载模式。",
    "The device restarted into its loader, which could not be kept from other programs (%1); nothing was written. It is left in its loading mode.":
        "设备已重启进入加载模式，但无法阻止其他程序使用它（%1）；没有写入任何内容。设备仍处于加载模式。",
    "Nothing was sent: the device could not be kept from other programs (the log tells why). Check that this user may use the device, as the administrator's guide tells.":
        "没有发送任何内容：无法阻止其他程序使用该设备（原因见日志）。请按管理员指南检查此用户是否有权使用该设备。",
    "The device failed while its list was being read, before anything was written: it holds what it held. Check the cable, then start again.":
        "读取设备中的列表时出错，尚未写入任何内容：设备保持原样。请检查数据线，然后重新开始。",
    "Its device came back as this loader, which tells another serial number or none: %1":
        "该设备以此加载模式重新出现，但它报告了另一个序列号或没有序列号：%1",
    "The device took the text commands; waiting for it to restart as its loader (%1 s left).":
        "设备已接收文本命令；正在等待它重启进入加载模式（剩余 %1 秒）。",
    "The device took the text commands but did not come back as its loader within 60 seconds. Unplug it, plug it in again and start again.":
        "设备已接收文本命令，但 60 秒内没有以加载模式重新出现。请拔下设备，重新插上，然后重新开始。",
    "Stopped on request before anything was erased: the stored list is unchanged.":
        "已按要求在擦除之前停止：保存的列表没有改变。",
    "Stopped on request after the device's data was erased: it holds no complete list now. Run the load again.":
        "已按要求在擦除设备数据之后停止：设备现在没有完整的列表。请重新加载。",
    "Stopped on request while reading; nothing was written to the device.":
        "已按要求在读取时停止；没有向设备写入任何内容。",
    "Another device job is running. Please wait until it ends.":
        "另一个设备任务正在进行。请等它结束。",
    "The region is blank or its index does not tell its length: only its fixed part was read.":
        "该区域是空的，或者它的索引没有给出长度：只读取了固定部分。",
    "Read twice: both reads agree. The index is checked below; the flash holds no checksum of the records.":
        "读取了两次：两次结果一致。索引已在下面检查；闪存中没有记录的校验和。",
    "Read twice, the device's data differs between the reads (first at flash address %1): the connection is not reliable. Check the cable and read again.":
        "读取了两次，两次读到的设备数据不同（第一处在闪存地址 %1）：连接不可靠。请检查数据线后重新读取。",
    "The device holds this list: %1 barcodes, %2 bytes, CRC %3.":
        "设备中保存的是此列表：%1 个条码，%2 字节，CRC %3。",
    "The device already holds this list: %1 barcodes, %2 bytes, CRC %3. Nothing was written.":
        "设备中已有此列表：%1 个条码，%2 字节，CRC %3。没有写入任何内容。",
    "Reading the device's list first, to leave it alone if it is this one.":
        "先读取设备中的列表，如果就是此列表则保持不变。",
    "The list file changed after it was read; devices get the list as it was read (SHA-256 %1).":
        "列表文件在读取之后被修改了；设备写入的是读取时的列表（SHA-256 %1）。",
    "The device holds another list: writing the sectors that differ.":
        "设备中保存的是另一个列表：正在写入不同的扇区。",
    "%1 sectors in a row differ: the rest is written without reading it first.":
        "连续 %1 个扇区不同：其余部分不再先读取，直接写入。",
    "%1 of %2 sectors differed: written and read back.": "%2 个扇区中有 %1 个不同：已写入并读回校验。",
    "The device does not hold this list: the first difference is at flash address %1, in %2; %3 of %4 chunks differ.":
        "设备中保存的不是此列表：第一处不同在闪存地址 %1，位于%2；%4 个数据块中有 %3 个不同。",
    "the reserved bytes before the group size": "组大小之前的保留字节",
    "the group size": "组大小",
    "the bytes between the group index and the entries": "组索引与条目之间的字节",
    "the entry table": "条目表",
    "after the data": "数据之后",
    "group index slot %1": "组索引第 %1 格",
    "index entry %1 (barcode %2)": "索引条目 %1（条码 %2）",
    "the record of barcode %2 (entry %1)": "条码 %2 的记录（条目 %1）",
}


def main() -> int:
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name(
        "quorvane_station_zh_CN.ts")
    tree = ET.parse(path)
    missing = []
    for message in tree.getroot().iter("message"):
        source = message.find("source").text
        translation = message.find("translation")
        if source in ZH:
            translation.text = ZH[source]
            translation.attrib.pop("type", None)
        elif translation.get("type") not in ("vanished", "obsolete"):
            missing.append(source)
    ET.indent(tree, space="    ")
    with open(path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        tree.write(out, encoding="utf-8", xml_declaration=False)
        out.write(b"\n")
    for source in missing:
        print("no translation:", source, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
