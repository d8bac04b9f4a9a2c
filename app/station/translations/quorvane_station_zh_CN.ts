<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>Cli</name>
        <message>
            <source>count</source>
            <translation>已达数量</translation>
        </message>
        <message>
            <source>timeout</source>
            <translation>超时</translation>
        </message>
        <message>
            <source>interrupted</source>
            <translation>被中断</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>完成</translation>
        </message>
        <message>
            <source>Stopped</source>
            <translation>已停止</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>失败</translation>
        </message>
        <message>
            <source>Recorded as up to date</source>
            <translation>记录为已是最新</translation>
        </message>
        <message>
            <source>Already up to date</source>
            <translation>已是最新</translation>
        </message>
        <message>
            <source>%1 devices: </source>
            <translation>%1 台设备：</translation>
        </message>
        <message>
            <source>%1 done</source>
            <translation>%1 台完成</translation>
        </message>
        <message>
            <source>%1 already held the list</source>
            <translation>%1 台已有此列表</translation>
        </message>
        <message>
            <source>%1 left alone on the record</source>
            <translation>%1 台按记录未动</translation>
        </message>
        <message>
            <source>%1 stopped</source>
            <translation>%1 台已停止</translation>
        </message>
        <message>
            <source>%1 failed</source>
            <translation>%1 台失败</translation>
        </message>
        <message>
            <source>, </source>
            <translation>，</translation>
        </message>
        <message>
            <source>Sent nothing for the list: %1</source>
            <translation>没有发送此列表的记录：%1</translation>
        </message>
        <message>
            <source>Failed with no device: %1</source>
            <translation>没有设备而失败：%1</translation>
        </message>
        <message>
            <source>Damaged records: %1</source>
            <translation>记录已损坏：%1</translation>
        </message>
        <message>
            <source>Not read (links or no files): %1</source>
            <translation>未读取（链接或没有文件）：%1</translation>
        </message>
        <message>
            <source>The gate does not pass: %1</source>
            <translation>未通过门槛：%1</translation>
        </message>
        <message>
            <source>complete</source>
            <translation>完整</translation>
        </message>
        <message>
            <source>sent nothing for the list</source>
            <translation>没有发送此列表的记录</translation>
        </message>
        <message>
            <source>missing %1</source>
            <translation>缺少 %1</translation>
        </message>
        <message>
            <source>twice %1</source>
            <translation>重复 %1</translation>
        </message>
        <message>
            <source>%1 damaged</source>
            <translation>%1 行已损坏</translation>
        </message>
        <message>
            <source>%1 of another station</source>
            <translation>%1 行属于其他工作站</translation>
        </message>
        <message>
            <source>Station</source>
            <translation>工作站</translation>
        </message>
        <message>
            <source>Devices</source>
            <translation>设备</translation>
        </message>
        <message>
            <source>Skipped</source>
            <translation>已跳过</translation>
        </message>
        <message>
            <source>Records</source>
            <translation>记录</translation>
        </message>
        <message>
            <source>failed: %1</source>
            <translation>失败：%1</translation>
        </message>
        <message>
            <source>List %1</source>
            <translation>列表 %1</translation>
        </message>
        <message>
            <source>%1 devices: %2 hold the list (%3 %), %4 of them already did, %5 do not</source>
            <translation>%1 台设备：%2 台已有此列表（%3 %），其中 %4 台原本就有，%5 台没有</translation>
        </message>
        <message>
            <source>No device has a line of the list: there is no evidence of it.</source>
            <translation>没有任何设备有此列表的记录：没有证据表明它已加载。</translation>
        </message>
        <message>
            <source>Disarmed (%1): %2 written, %3 already held the list</source>
            <translation>已解除（%1）：%2 台已写入，%3 台已有此列表</translation>
        </message>
        <message>
            <source>, %1 stopped</source>
            <translation>，%1 台已停止</translation>
        </message>
        <message>
            <source>, %1 failed.</source>
            <translation>，%1 台失败。</translation>
        </message>
        <message>
            <source>in use, ready to be loaded</source>
            <translation>正在使用，可以加载</translation>
        </message>
        <message>
            <source>in its loading mode: press its button twice to use it, or load it</source>
            <translation>处于加载模式：连按两下设备上的按钮即可使用，或加载列表</translation>
        </message>
        <message>
            <source>ready to be loaded as it is (direct mode)</source>
            <translation>可以直接加载（直接模式）</translation>
        </message>
        <message>
            <source>not answering as a barcode device</source>
            <translation>没有作为条码设备应答</translation>
        </message>
        <message>
            <source>no serial number</source>
            <translation>没有序列号</translation>
        </message>
        <message>
            <source>serial %1</source>
            <translation>序列号 %1</translation>
        </message>
        <message>
            <source>the system tells no USB port</source>
            <translation>系统没有提供 USB 端口</translation>
        </message>
        <message>
            <source>USB port %1</source>
            <translation>USB 端口 %1</translation>
        </message>
        <message>
            <source>product %1</source>
            <translation>产品 %1</translation>
        </message>
        <message>
            <source>plugged in: loading it</source>
            <translation>已插入：正在加载</translation>
        </message>
        <message>
            <source>plugged in, not among the devices --only names: left alone</source>
            <translation>已插入，不在 --only 指定的设备之中：不处理</translation>
        </message>
        <message>
            <source>back from its loading mode: already done</source>
            <translation>已退出加载模式：已经完成</translation>
        </message>
        <message>
            <source>plugged in: waiting, as every device --count allows is being loaded</source>
            <translation>已插入：正在等待，--count 允许的设备都在加载中</translation>
        </message>
        <message>
            <source>plugged in: waiting while another device restarts into its loader</source>
            <translation>已插入：正在等待另一台设备重启进入加载模式</translation>
        </message>
        <message>
            <source>present: loading the new list where it does not hold it</source>
            <translation>已连接：设备中没有新列表时加载新列表</translation>
        </message>
        <message>
            <source>plugged in, worked by another program: loaded once it is free</source>
            <translation>已插入，另一个程序正在处理它：空闲后再加载</translation>
        </message>
        <message>
            <source>Armed with %1: %2 barcodes, %3 bytes, CRC %4. Plug devices in; Ctrl+C disarms.</source>
            <translation>已就绪，列表 %1：%2 个条码，%3 字节，CRC %4。请插入设备；按 Ctrl+C 解除。</translation>
        </message>
        <message>
            <source>Waiting for a list in %1: devices plugged in meanwhile are loaded once one comes. Ctrl+C ends.</source>
            <translation>正在等待 %1 中的列表：在此期间插入的设备会在列表到达后加载。按 Ctrl+C 结束。</translation>
        </message>
        <message>
            <source>Lamp: %1</source>
            <translation>指示灯：%1</translation>
        </message>
        <message>
            <source>red (failed)</source>
            <translation>红色（失败）</translation>
        </message>
        <message>
            <source>green (done)</source>
            <translation>绿色（完成）</translation>
        </message>
        <message>
            <source>yellow (busy)</source>
            <translation>黄色（忙）</translation>
        </message>
        <message>
            <source>The list converts to %1 bytes; the limit is %2.</source>
            <translation>该列表转换后有 %1 字节，上限是 %2 字节。</translation>
        </message>
        <message>
            <source>The file has %1 bytes; the limit is %2.</source>
            <translation>该文件有 %1 字节，上限是 %2 字节。</translation>
        </message>
        <message>
            <source>Line 1 names %1 value columns; the limit is %2.</source>
            <translation>第 1 行有 %1 个数值列，上限是 %2 个。</translation>
        </message>
        <message>
            <source>Line %1: the barcode %2 has %3 bytes; the limit is %4.</source>
            <translation>第 %1 行：条码 %2 占 %3 个字节，上限是 %4 个字节。</translation>
        </message>
        <message>
            <source>Line %1: the barcode %2 has %3 bytes; exactly %4 are needed (--any-length takes 1 to %4).</source>
            <translation>第 %1 行：条码 %2 占 %3 个字节，必须正好是 %4 个（--any-length 可接受 1 到 %4 个）。</translation>
        </message>
        <message>
            <source>The list has %1 barcodes; the limit is %2.</source>
            <translation>该列表有 %1 个条码，上限是 %2 个。</translation>
        </message>
        <message>
            <source>Lines %1 and %2 both hold the barcode %3.</source>
            <translation>第 %1 行和第 %2 行是同一个条码 %3。</translation>
        </message>
        <message>
            <source>The character is '%1'.</source>
            <translation>该字符是“%1”。</translation>
        </message>
        <message>
            <source>Progress: %1</source>
            <translation>进度：%1</translation>
        </message>
    </context>
    <context>
        <name>EndingWords</name>
        <message>
            <source>The list is written. Press the device's button twice to start using it.</source>
            <translation>列表已写入。连按两下设备上的按钮，即可开始使用。</translation>
        </message>
        <message>
            <source>The list is written. The device is ready to use.</source>
            <translation>列表已写入。设备可以使用了。</translation>
        </message>
        <message>
            <source>The device holds this list. Press its button twice to start using it again.</source>
            <translation>设备中已是此列表。连按两下设备上的按钮，即可重新使用设备。</translation>
        </message>
        <message>
            <source>The device holds this list.</source>
            <translation>设备中已是此列表。</translation>
        </message>
        <message>
            <source>The device is erased and holds no list now. Load a list into it before it is used.</source>
            <translation>设备已清除，现在没有任何列表。使用前请先加载列表。</translation>
        </message>
        <message>
            <source>The device's list is read. Press its button twice to start using it again.</source>
            <translation>已读出设备中的列表。连按两下设备上的按钮，即可重新使用设备。</translation>
        </message>
        <message>
            <source>The device's list is read.</source>
            <translation>已读出设备中的列表。</translation>
        </message>
        <message>
            <source>The device holds this list already, so nothing was written. Press its button twice to start using it again.</source>
            <translation>设备中已是此列表，因此没有写入任何内容。连按两下设备上的按钮，即可重新使用设备。</translation>
        </message>
        <message>
            <source>The device holds this list already, so nothing was written.</source>
            <translation>设备中已是此列表，因此没有写入任何内容。</translation>
        </message>
        <message>
            <source>The device holds no list. Load it to write this one.</source>
            <translation>设备中没有列表。请加载，写入此列表。</translation>
        </message>
        <message>
            <source>The device holds another list. Load it to write this one.</source>
            <translation>设备中是另一个列表。请加载，写入此列表。</translation>
        </message>
        <message>
            <source>Stopped as asked while the device was being written: it holds no complete list. Load it again before it is used.</source>
            <translation>已按要求在写入设备时停止：设备中没有完整的列表。使用前请重新加载。</translation>
        </message>
        <message>
            <source>Stopped as asked before anything was written: the device holds what it held.</source>
            <translation>已按要求在写入任何内容之前停止：设备保持原样。</translation>
        </message>
        <message>
            <source>The job failed after it began to change the device, which holds no complete list now: the log tells why. Load it again before it is used.</source>
            <translation>任务在开始修改设备后失败，设备现在没有完整的列表，原因见日志。使用前请重新加载。</translation>
        </message>
        <message>
            <source>The job failed before anything was written: the log tells why. Check the cable, then start again.</source>
            <translation>任务在写入任何内容之前失败，原因见日志。请检查数据线，然后重新开始。</translation>
        </message>
        <message>
            <source>The device was not found. Check that it is plugged in, then start again.</source>
            <translation>没有找到设备。请检查设备是否已插好，然后重新开始。</translation>
        </message>
        <message>
            <source>Nothing was sent: other devices present cannot be told apart from this one. Load the devices one at a time.</source>
            <translation>没有发送任何内容：无法将此设备与其他已连接的设备区分开。请一次只加载一台设备。</translation>
        </message>
        <message>
            <source>Nothing was sent: another program is working on this device. Start again once it has finished.</source>
            <translation>没有发送任何内容：另一个程序正在处理此设备。请等它完成后重新开始。</translation>
        </message>
        <message>
            <source>The station's record says the device holds this list already, so it was left alone.</source>
            <translation>工作站的记录表明设备中已是此列表，因此没有动它。</translation>
        </message>
        <message>
            <source>Nothing was sent: the device could not be kept from other programs (the log tells why). Check that this user may use the device, as the administrator's guide tells.</source>
            <translation>没有发送任何内容：无法阻止其他程序使用该设备（原因见日志）。请按管理员指南检查此用户是否有权使用该设备。</translation>
        </message>
        <message>
            <source>The device failed while its list was being read, before anything was written: it holds what it held. Check the cable, then start again.</source>
            <translation>读取设备中的列表时出错，尚未写入任何内容：设备保持原样。请检查数据线，然后重新开始。</translation>
        </message>
    </context>
    <context>
        <name>JobTexts</name>
        <message>
            <source>%1 barcode devices are present; working on %2</source>
            <translation>当前连接了 %1 台条码设备；正在处理 %2</translation>
        </message>
        <message>
            <source>%1 barcode devices are present, and the one found cannot be told apart from the others once it restarts into its loader (the system tells no USB port, and its serial number is missing or not its own). Nothing was sent to any of them.</source>
            <translation>当前连接了 %1 台条码设备，找到的这台重启进入加载模式后无法与其他设备区分（系统没有提供 USB 端口，它的序列号缺失或不是它自己的）。没有向任何设备发送内容。</translation>
        </message>
        <message>
            <source>Unplug the other devices and start again, or name one by a path that cannot change.</source>
            <translation>请拔下其他设备后重新开始，或用不会改变的路径指定一台设备。</translation>
        </message>
        <message>
            <source>Waiting for another device to finish its restart first: devices that cannot be told apart restart one at a time.</source>
            <translation>正在等待另一台设备先完成重启：无法区分的设备一次只重启一台。</translation>
        </message>
        <message>
            <source>The only barcode device present came back as its loader, which tells another serial number or none: %1</source>
            <translation>当前唯一的条码设备以加载模式重新出现，但加载模式报告了另一个序列号或没有序列号：%1</translation>
        </message>
        <message>
            <source>Could not be sure that the device which came back is the one restarted; nothing was written. It is left in its loading mode.</source>
            <translation>无法确定重新出现的设备就是重启的那台；没有写入任何内容。设备停留在加载模式。</translation>
        </message>
        <message>
            <source>The device came back without restarting into its loader (unplugged and plugged in again?); nothing was written.</source>
            <translation>设备没有重启进入加载模式就重新出现了（被拔下又插上？）；没有写入任何内容。</translation>
        </message>
        <message>
            <source>Its device came back as this loader, which tells another serial number or none: %1</source>
            <translation>该设备以此加载模式重新出现，但它报告了另一个序列号或没有序列号：%1</translation>
        </message>
        <message>
            <source>The device took the text commands; waiting for it to restart as its loader (%1 s left).</source>
            <translation>设备已接收文本命令；正在等待它重启进入加载模式（剩余 %1 秒）。</translation>
        </message>
        <message>
            <source>The device took the text commands but did not come back as its loader within 60 seconds. Unplug it, plug it in again and start again.</source>
            <translation>设备已接收文本命令，但 60 秒内没有以加载模式重新出现。请拔下设备，重新插上，然后重新开始。</translation>
        </message>
        <message>
            <source>Stopped on request before anything was erased: the stored list is unchanged.</source>
            <translation>已按要求在擦除之前停止：保存的列表没有改变。</translation>
        </message>
        <message>
            <source>Stopped on request after the device's data was erased: it holds no complete list now. Run the load again.</source>
            <translation>已按要求在擦除设备数据之后停止：设备现在没有完整的列表。请重新加载。</translation>
        </message>
        <message>
            <source>Stopped on request while reading; nothing was written to the device.</source>
            <translation>已按要求在读取时停止；没有向设备写入任何内容。</translation>
        </message>
        <message>
            <source>Another device job is running. Please wait until it ends.</source>
            <translation>另一个设备任务正在进行。请等它结束。</translation>
        </message>
        <message>
            <source>The region is blank or its index does not tell its length: only its fixed part was read.</source>
            <translation>该区域是空的，或者它的索引没有给出长度：只读取了固定部分。</translation>
        </message>
        <message>
            <source>Read twice: both reads agree. The index is checked below; the flash holds no checksum of the records.</source>
            <translation>读取了两次：两次结果一致。索引已在下面检查；闪存中没有记录的校验和。</translation>
        </message>
        <message>
            <source>Read twice, the device's data differs between the reads (first at flash address %1): the connection is not reliable. Check the cable and read again.</source>
            <translation>读取了两次，两次读到的设备数据不同（第一处在闪存地址 %1）：连接不可靠。请检查数据线后重新读取。</translation>
        </message>
        <message>
            <source>The device holds this list: %1 barcodes, %2 bytes, CRC %3.</source>
            <translation>设备中保存的是此列表：%1 个条码，%2 字节，CRC %3。</translation>
        </message>
        <message>
            <source>The device already holds this list: %1 barcodes, %2 bytes, CRC %3. Nothing was written.</source>
            <translation>设备中已有此列表：%1 个条码，%2 字节，CRC %3。没有写入任何内容。</translation>
        </message>
        <message>
            <source>Reading the device's list first, to leave it alone if it is this one.</source>
            <translation>先读取设备中的列表，如果就是此列表则保持不变。</translation>
        </message>
        <message>
            <source>The list file changed after it was read; devices get the list as it was read (SHA-256 %1).</source>
            <translation>列表文件在读取之后被修改了；设备写入的是读取时的列表（SHA-256 %1）。</translation>
        </message>
        <message>
            <source>The device does not hold this list: the first difference is at flash address %1, in %2; %3 of %4 chunks differ.</source>
            <translation>设备中保存的不是此列表：第一处不同在闪存地址 %1，位于%2；%4 个数据块中有 %3 个不同。</translation>
        </message>
        <message>
            <source>the reserved bytes before the group size</source>
            <translation>组大小之前的保留字节</translation>
        </message>
        <message>
            <source>the group size</source>
            <translation>组大小</translation>
        </message>
        <message>
            <source>the bytes between the group index and the entries</source>
            <translation>组索引与条目之间的字节</translation>
        </message>
        <message>
            <source>the entry table</source>
            <translation>条目表</translation>
        </message>
        <message>
            <source>after the data</source>
            <translation>数据之后</translation>
        </message>
        <message>
            <source>group index slot %1</source>
            <translation>组索引第 %1 格</translation>
        </message>
        <message>
            <source>index entry %1 (barcode %2)</source>
            <translation>索引条目 %1（条码 %2）</translation>
        </message>
        <message>
            <source>the record of barcode %2 (entry %1)</source>
            <translation>条码 %2 的记录（条目 %1）</translation>
        </message>
        <message>
            <source>The device holds another list: writing the sectors that differ.</source>
            <translation>设备中保存的是另一个列表：正在写入不同的扇区。</translation>
        </message>
        <message>
            <source>%1 sectors in a row differ: the rest is written without reading it first.</source>
            <translation>连续 %1 个扇区不同：其余部分不再先读取，直接写入。</translation>
        </message>
        <message>
            <source>%1 of %2 sectors differed: written and read back.</source>
            <translation>%2 个扇区中有 %1 个不同：已写入并读回校验。</translation>
        </message>
        <message>
            <source>The device restarted into its loader, but another program took the loader first; nothing was written. It is left in its loading mode.</source>
            <translation>设备已重启进入加载模式，但另一个程序先占用了它；没有写入任何内容。设备仍处于加载模式。</translation>
        </message>
        <message>
            <source>The device restarted into its loader, which could not be kept from other programs (%1); nothing was written. It is left in its loading mode.</source>
            <translation>设备已重启进入加载模式，但无法阻止其他程序使用它（%1）；没有写入任何内容。设备仍处于加载模式。</translation>
        </message>
    </context>
    <context>
        <name>ListHints</name>
        <message>
            <source>The file is a spreadsheet (xlsx or ods), not text: open it and save it as 'Text (Tab delimited)'.</source>
            <translation>该文件是电子表格（xlsx 或 ods），不是文本：请打开它，另存为“文本文件(制表符分隔)”。</translation>
        </message>
        <message>
            <source>The file is a spreadsheet (xls), not text: open it and save it as 'Text (Tab delimited)'.</source>
            <translation>该文件是电子表格（xls），不是文本：请打开它，另存为“文本文件(制表符分隔)”。</translation>
        </message>
        <message>
            <source>The file holds NUL bytes: it is likely UTF-16 'Unicode text' without its byte-order mark. Save it as 'Text (Tab delimited)' or as 'Unicode text'.</source>
            <translation>该文件含有 NUL 字节：它可能是没有字节顺序标记的 UTF-16“Unicode 文本”。请另存为“文本文件(制表符分隔)”或“Unicode 文本”。</translation>
        </message>
        <message>
            <source>Line 2 has no TAB but commas or semicolons: is this a comma-separated file? Save it as tab-separated text ('Text (Tab delimited)').</source>
            <translation>第 2 行没有制表符，却有逗号或分号：这是逗号分隔的文件吗？请另存为制表符分隔的文本（“文本文件(制表符分隔)”）。</translation>
        </message>
        <message>
            <source>The file is a spreadsheet (xlsx), not text: open it and save it as 'Text (Tab delimited)'.</source>
            <translation>该文件是电子表格（xlsx），不是文本：请打开它，另存为“文本文件(制表符分隔)”。</translation>
        </message>
        <message>
            <source>The file is a spreadsheet (ods), not text: open it and save it as 'Text (Tab delimited)'.</source>
            <translation>该文件是电子表格（ods），不是文本：请打开它，另存为“文本文件(制表符分隔)”。</translation>
        </message>
    </context>
    <context>
        <name>ListSummary</name>
        <message>
            <source>%1 B</source>
            <translation>%1 字节</translation>
        </message>
        <message>
            <source>%1 KB</source>
            <translation>%1 KB</translation>
        </message>
        <message>
            <source>%1 MB</source>
            <translation>%1 MB</translation>
        </message>
        <message>
            <source>Barcodes: %1. Size: %2. CRC: 0x%3.</source>
            <translation>条码：%1 个。大小：%2。CRC：0x%3。</translation>
        </message>
        <message>
            <source>The list was refused.</source>
            <translation>该列表被拒绝。</translation>
        </message>
        <message>
            <source>The file cannot be read: check the path, or close the program that holds it.</source>
            <translation>无法读取该文件：请检查路径，或关闭正在占用它的程序。</translation>
        </message>
        <message>
            <source>The file has %1 bytes; at most %2 fit. Remove some barcodes or value columns.</source>
            <translation>该文件有 %1 字节，最多只能容纳 %2 字节。请删除一些条码或数值列。</translation>
        </message>
        <message>
            <source>The file is empty. Its first line must name the columns, separated by TAB.</source>
            <translation>该文件是空的。第一行必须写出各列的标题，用制表符分隔。</translation>
        </message>
        <message>
            <source>Line 1 names %1 value columns; at most %2 fit. Remove the extra columns.</source>
            <translation>第 1 行有 %1 个数值列，最多只能有 %2 个。请删除多余的列。</translation>
        </message>
        <message>
            <source>Line %1: the barcode '%2' has %3 characters; it must have %4. Untick the 13-digit check for shorter barcodes.</source>
            <translation>第 %1 行：条码“%2”有 %3 个字符，必须正好是 %4 个。较短的条码请取消勾选 13 位检查。</translation>
        </message>
        <message>
            <source>The list has %1 barcodes; at most %2 fit. Split it into smaller lists.</source>
            <translation>该列表有 %1 个条码，最多只能有 %2 个。请拆分成较小的列表。</translation>
        </message>
        <message>
            <source>Lines %1 and %2 hold the same barcode '%3'. Remove one of them.</source>
            <translation>第 %1 行和第 %2 行是同一个条码“%3”。请删除其中一行。</translation>
        </message>
        <message>
            <source>Line %1 holds the character '%2', which this program cannot store. Replace it.</source>
            <translation>第 %1 行含有本程序无法保存的字符“%2”。请替换它。</translation>
        </message>
        <message>
            <source>The list converts to %1 bytes; at most %2 fit. Remove some barcodes or value columns.</source>
            <translation>该列表转换后有 %1 字节，最多只能容纳 %2 字节。请删除一些条码或数值列。</translation>
        </message>
        <message>
            <source>Byte %1 of the file cannot be read as %2: the file is damaged or in another encoding. Save the list again from the spreadsheet as 'Text (Tab delimited)'.</source>
            <translation>文件的第 %1 字节无法按 %2 读取：文件已损坏或使用了其他编码。请从电子表格重新另存为“文本文件(制表符分隔)”。</translation>
        </message>
        <message>
            <source>The list holds no barcodes: loading it empties the devices.</source>
            <translation>该列表不含任何条码：加载它会清空设备。</translation>
        </message>
        <message>
            <source>This list is not signed by a key this station trusts. Ask for the list with its signature (.minisig) and keep both in one folder.</source>
            <translation>此列表没有本工作站信任的密钥签名。请索取带签名文件（.minisig）的列表，并将两者放在同一文件夹中。</translation>
        </message>
        <message>
            <source>Signed: %1</source>
            <translation>签名：%1</translation>
        </message>
        <message>
            <source>Signed by key %1.</source>
            <translation>由密钥 %1 签名。</translation>
        </message>
        <message>
            <source>Line %1: the barcode '%2' takes %3 bytes; at most %4 fit.</source>
            <translation>第 %1 行：条码“%2”占 %3 个字节，最多只能占 %4 个字节。</translation>
        </message>
    </context>
    <context>
        <name>PlainWords</name>
        <message>
            <source>The device did not take what was sent to it within 4 seconds. Check the cable, unplug the device, plug it in again and start again.</source>
            <translation>设备在 4 秒内没有接收发送给它的数据。请检查数据线，拔下设备，重新插上，然后重新开始。</translation>
        </message>
        <message>
            <source>No barcode device was found, or the one found did not answer as one. Check that it is plugged in, then start again.</source>
            <translation>没有找到条码设备，或者找到的设备没有正常应答。请检查设备已插好，然后重新开始。</translation>
        </message>
        <message>
            <source>The device was found but could not be opened. Unplug it, plug it in again and start again.</source>
            <translation>找到了设备，但无法打开它。请拔下设备，重新插上，然后重新开始。</translation>
        </message>
        <message>
            <source>The device stopped taking commands while its memory was being erased. Check the cable and load it again.</source>
            <translation>擦除设备存储时，设备停止接收命令。请检查数据线，然后重新加载。</translation>
        </message>
        <message>
            <source>The device did not confirm that its memory was erased. Check the cable and load it again.</source>
            <translation>设备没有确认存储已擦除。请检查数据线，然后重新加载。</translation>
        </message>
        <message>
            <source>The device stopped taking data while it was being written. Check the cable and load it again.</source>
            <translation>写入时设备停止接收数据。请检查数据线，然后重新加载。</translation>
        </message>
        <message>
            <source>The device did not confirm the data written to it. Check the cable and load it again.</source>
            <translation>设备没有确认写入的数据。请检查数据线，然后重新加载。</translation>
        </message>
        <message>
            <source>The device stopped answering while what was written was being read back. Check the cable and load it again.</source>
            <translation>回读已写入的数据时设备停止应答。请检查数据线，然后重新加载。</translation>
        </message>
        <message>
            <source>The device did not send back what was written to it. Check the cable and load it again.</source>
            <translation>设备没有送回写入的数据。请检查数据线，然后重新加载。</translation>
        </message>
        <message>
            <source>The device stopped answering at the very end of the load. Load it again.</source>
            <translation>加载即将结束时设备停止应答。请重新加载。</translation>
        </message>
        <message>
            <source>What the device holds is not what was written to it. Load it again; if this happens again, the device may be faulty.</source>
            <translation>设备中保存的内容与写入的内容不一致。请重新加载；如果再次出现，设备可能有故障。</translation>
        </message>
        <message>
            <source>The device did not confirm the end of the load. Load it again; if this happens again, the device may be faulty.</source>
            <translation>设备没有确认加载结束。请重新加载；如果再次出现，设备可能有故障。</translation>
        </message>
        <message>
            <source>The device is told to restart into its loader, which takes a few seconds.</source>
            <translation>正在让设备重启进入加载模式，需要几秒钟。</translation>
        </message>
        <message>
            <source>Other devices came or went while it restarted, and they cannot be told apart. Load the devices one at a time, or use devices that each tell their own serial number, then start again.</source>
            <translation>设备重启期间有其他设备接入或拔出，而它们无法区分。请一次只加载一台设备，或使用各有自己序列号的设备，然后重新开始。</translation>
        </message>
        <message>
            <source>The device was plugged in again before it had restarted, so it was not loaded. Start again to load it.</source>
            <translation>设备在重启完成前被重新插入，因此没有加载。请重新开始以加载它。</translation>
        </message>
    </context>
    <context>
        <name>quorvane::DeviceTable</name>
        <message>
            <source>Ready</source>
            <translation>就绪</translation>
        </message>
        <message>
            <source>Working</source>
            <translation>进行中</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>完成</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>失败</translation>
        </message>
        <message>
            <source>Already up to date</source>
            <translation>已是最新</translation>
        </message>
        <message>
            <source>In use (application)</source>
            <translation>使用中（应用模式）</translation>
        </message>
        <message>
            <source>Loader (ready to be written)</source>
            <translation>加载模式（可写入）</translation>
        </message>
        <message>
            <source>Direct (written as it is)</source>
            <translation>直接模式（直接写入）</translation>
        </message>
        <message>
            <source>Not answering</source>
            <translation>无应答</translation>
        </message>
        <message>
            <source>%1 %</source>
            <translation>%1%</translation>
        </message>
        <message>
            <source>%1 %, %2 left</source>
            <translation>%1%，剩余 %2</translation>
        </message>
        <message>
            <source>%1 (restarting)</source>
            <translation>%1（正在重启）</translation>
        </message>
        <message>
            <source>%1 (unplugged)</source>
            <translation>%1（已拔出）</translation>
        </message>
        <message>
            <source>none</source>
            <translation>无</translation>
        </message>
        <message>
            <source>%1 (%2)</source>
            <translation>%1（%2）</translation>
        </message>
        <message>
            <source>Device</source>
            <translation>设备</translation>
        </message>
        <message>
            <source>Serial number</source>
            <translation>序列号</translation>
        </message>
        <message>
            <source>Mode</source>
            <translation>模式</translation>
        </message>
        <message>
            <source>State</source>
            <translation>状态</translation>
        </message>
        <message>
            <source>Progress</source>
            <translation>进度</translation>
        </message>
        <message>
            <source>Last result</source>
            <translation>上次结果</translation>
        </message>
        <message>
            <source>Restarting into its loader</source>
            <translation>正在重启进入加载模式</translation>
        </message>
        <message>
            <source>Unplugged</source>
            <translation>已拔出</translation>
        </message>
        <message>
            <source>%1; holds no complete list</source>
            <translation>%1；没有完整的列表</translation>
        </message>
        <message>
            <source>Cannot be opened</source>
            <translation>无法打开</translation>
        </message>
        <message>
            <source>Stopped</source>
            <translation>已停止</translation>
        </message>
        <message>
            <source>Loading mode: press its button twice</source>
            <translation>加载模式：请连按两下设备上的按钮</translation>
        </message>
        <message>
            <source>Another program holds it, or this user may not open it.</source>
            <translation>另一个程序正在占用它，或者当前用户没有权限打开它。</translation>
        </message>
        <message>
            <source>Cannot be opened: %1. Another program may hold it, or this user may not open it: install the access rule as the administrator's guide tells, then plug the device in again.</source>
            <translation>无法打开：%1。可能有其他程序正在占用它，或者当前用户没有权限：请按照管理员指南安装访问规则，然后重新插上设备。</translation>
        </message>
    </context>
    <context>
        <name>quorvane::StationLog</name>
        <message>
            <source>Message: %1</source>
            <translation>提示：%1</translation>
        </message>
    </context>
    <context>
        <name>quorvane::StationWindow</name>
        <message>
            <source>The list is refused: %1</source>
            <translation>该列表被拒绝：%1</translation>
        </message>
        <message>
            <source>Save the device's data</source>
            <translation>保存设备数据</translation>
        </message>
        <message>
            <source>Flash dumps (*.bin);;All files (*)</source>
            <translation>闪存数据 (*.bin);;所有文件 (*)</translation>
        </message>
        <message>
            <source>Erase the list stored in %1? The device will hold no list until one is loaded again.</source>
            <translation>要擦除 %1 中保存的列表吗？在重新加载之前，设备中将没有列表。</translation>
        </message>
        <message>
            <source>%1 is no longer there: nothing was started. Choose the devices again.</source>
            <translation>%1 已不在了：没有开始任何操作。请重新选择设备。</translation>
        </message>
        <message>
            <source>Devices: %1. Done: %2. Failed: %3.</source>
            <translation>设备：%1 台。完成：%2 台。失败：%3 台。</translation>
        </message>
        <message>
            <source>Read, but not saved to %1: %2</source>
            <translation>已读取，但未能保存到 %1：%2</translation>
        </message>
        <message>
            <source>Read and saved to %1</source>
            <translation>已读取并保存到 %1</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1：%2</translation>
        </message>
        <message>
            <source>%1 is back from its loader. It is loaded again only once it is unplugged and plugged in again.</source>
            <translation>%1 已退出加载模式。只有拔下并重新插上后，才会再次加载。</translation>
        </message>
        <message>
            <source>Auto-load is on: every barcode device plugged in gets %1 (%2). A device that already holds it is left as it is.</source>
            <translation>自动加载已开启：每台插入的条码设备都会写入 %1（%2）。已有此列表的设备保持不变。</translation>
        </message>
        <message>
            <source>Auto-load is off.</source>
            <translation>自动加载已关闭。</translation>
        </message>
        <message>
            <source>The window closes once the jobs under way have stopped.</source>
            <translation>进行中的任务停止后，窗口将关闭。</translation>
        </message>
        <message>
            <source>Lo&amp;ad selected (%1)</source>
            <translation>加载所选（%1）(&amp;A)</translation>
        </message>
        <message>
            <source>&amp;Verify selected (%1)</source>
            <translation>校验所选（%1）(&amp;V)</translation>
        </message>
        <message>
            <source>Lo&amp;ad all</source>
            <translation>全部加载(&amp;A)</translation>
        </message>
        <message>
            <source>&amp;Verify all</source>
            <translation>全部校验(&amp;V)</translation>
        </message>
        <message>
            <source>Quorvane Station</source>
            <translation>Quorvane 工作站</translation>
        </message>
        <message>
            <source>D&amp;isarm</source>
            <translation>关闭自动加载(&amp;I)</translation>
        </message>
        <message>
            <source>Auto-load</source>
            <translation>自动加载</translation>
        </message>
        <message>
            <source>Auto-load is on: what it writes</source>
            <translation>自动加载已开启：写入的内容</translation>
        </message>
        <message>
            <source>Disarm</source>
            <translation>关闭自动加载</translation>
        </message>
        <message>
            <source>Ends Auto-load; jobs under way stop at their next step</source>
            <translation>结束自动加载；进行中的任务会在下一步停止</translation>
        </message>
        <message>
            <source>Barcode list</source>
            <translation>条码列表</translation>
        </message>
        <message>
            <source>&amp;List:</source>
            <translation>列表(&amp;L)：</translation>
        </message>
        <message>
            <source>The path of the tab-separated barcode list; the last five lists are offered</source>
            <translation>制表符分隔的条码列表的路径；可选择最近使用的五个列表</translation>
        </message>
        <message>
            <source>&amp;Open...</source>
            <translation>打开(&amp;O)...</translation>
        </message>
        <message>
            <source>Open a list</source>
            <translation>打开列表</translation>
        </message>
        <message>
            <source>Chooses the barcode list file</source>
            <translation>选择条码列表文件</translation>
        </message>
        <message>
            <source>Every barcode has &amp;13 digits</source>
            <translation>每个条码都是 13 位(&amp;1)</translation>
        </message>
        <message>
            <source>13-digit check</source>
            <translation>13 位检查</translation>
        </message>
        <message>
            <source>Refuses a list whose barcodes do not have exactly 13 characters</source>
            <translation>拒绝条码不是正好 13 个字符的列表</translation>
        </message>
        <message>
            <source>No list chosen yet.</source>
            <translation>尚未选择列表。</translation>
        </message>
        <message>
            <source>List summary</source>
            <translation>列表摘要</translation>
        </message>
        <message>
            <source>Devices</source>
            <translation>设备</translation>
        </message>
        <message>
            <source>The barcode devices present; select some to work on them, or none for all</source>
            <translation>当前连接的条码设备；选中部分设备只处理它们，不选则处理全部</translation>
        </message>
        <message>
            <source>&amp;Read to file...</source>
            <translation>读取到文件(&amp;R)...</translation>
        </message>
        <message>
            <source>&amp;Erase...</source>
            <translation>擦除(&amp;E)...</translation>
        </message>
        <message>
            <source>S&amp;kip devices that hold this list</source>
            <translation>跳过已有此列表的设备(&amp;K)</translation>
        </message>
        <message>
            <source>A&amp;uto-load</source>
            <translation>自动加载(&amp;U)</translation>
        </message>
        <message>
            <source>&amp;Stop</source>
            <translation>停止(&amp;S)</translation>
        </message>
        <message>
            <source>Load</source>
            <translation>加载</translation>
        </message>
        <message>
            <source>Writes the list into the selected devices, or into all</source>
            <translation>把列表写入所选设备，或写入全部设备</translation>
        </message>
        <message>
            <source>Verify</source>
            <translation>校验</translation>
        </message>
        <message>
            <source>Reads the selected devices, or all, and tells whether they hold the list</source>
            <translation>读取所选设备或全部设备，并告知其中是否保存了此列表</translation>
        </message>
        <message>
            <source>Read to file</source>
            <translation>读取到文件</translation>
        </message>
        <message>
            <source>Reads the selected device's data into a file</source>
            <translation>把所选设备的数据读取到文件</translation>
        </message>
        <message>
            <source>Erase</source>
            <translation>擦除</translation>
        </message>
        <message>
            <source>Erases the list stored in the selected devices</source>
            <translation>擦除所选设备中保存的列表</translation>
        </message>
        <message>
            <source>Skip if same</source>
            <translation>相同则跳过</translation>
        </message>
        <message>
            <source>Leaves a device that already holds this list as it is</source>
            <translation>已有此列表的设备保持不变</translation>
        </message>
        <message>
            <source>Loads the list into every device as it is plugged in, until disarmed</source>
            <translation>每插入一台设备就写入列表，直到关闭自动加载</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Stops the jobs under way at their next step</source>
            <translation>在下一步停止进行中的任务</translation>
        </message>
        <message>
            <source>Event log</source>
            <translation>事件日志</translation>
        </message>
        <message>
            <source>S&amp;how:</source>
            <translation>显示(&amp;H)：</translation>
        </message>
        <message>
            <source>All devices</source>
            <translation>全部设备</translation>
        </message>
        <message>
            <source>Show the log of</source>
            <translation>显示日志</translation>
        </message>
        <message>
            <source>Shows the log of every device, or of one</source>
            <translation>显示全部设备或其中一台设备的日志</translation>
        </message>
        <message>
            <source>&amp;Copy log</source>
            <translation>复制日志(&amp;C)</translation>
        </message>
        <message>
            <source>Save lo&amp;g...</source>
            <translation>保存日志(&amp;G)...</translation>
        </message>
        <message>
            <source>Copy log</source>
            <translation>复制日志</translation>
        </message>
        <message>
            <source>Copies the log as shown to the clipboard</source>
            <translation>把当前显示的日志复制到剪贴板</translation>
        </message>
        <message>
            <source>Save log</source>
            <translation>保存日志</translation>
        </message>
        <message>
            <source>Saves the log as shown into a text file</source>
            <translation>把当前显示的日志保存为文本文件</translation>
        </message>
        <message>
            <source>Every step of every job, with its time and device</source>
            <translation>每个任务的每一步，附有时间和设备</translation>
        </message>
        <message>
            <source>Open a barcode list</source>
            <translation>打开条码列表</translation>
        </message>
        <message>
            <source>%1 plugged in (%2).</source>
            <translation>%1 已插入（%2）。</translation>
        </message>
        <message>
            <source>%1 unplugged.</source>
            <translation>%1 已拔出。</translation>
        </message>
        <message>
            <source>Save the log</source>
            <translation>保存日志</translation>
        </message>
        <message>
            <source>Text files (*.txt);;All files (*)</source>
            <translation>文本文件 (*.txt);;所有文件 (*)</translation>
        </message>
        <message>
            <source>The log could not be saved to %1: %2</source>
            <translation>无法把日志保存到 %1：%2</translation>
        </message>
        <message>
            <source>Log saved to %1.</source>
            <translation>日志已保存到 %1。</translation>
        </message>
        <message>
            <source>Load %1 into %2</source>
            <translation>把 %1 加载到 %2</translation>
        </message>
        <message>
            <source>Verify %1 against %2</source>
            <translation>用 %2 校验 %1</translation>
        </message>
        <message>
            <source>Erase %1</source>
            <translation>擦除 %1</translation>
        </message>
        <message>
            <source>Read %1</source>
            <translation>读取 %1</translation>
        </message>
        <message>
            <source>This list holds no barcodes: loading it empties the devices. Go on?</source>
            <translation>该列表不含任何条码：加载它会清空设备。是否继续？</translation>
        </message>
        <message>
            <source>Devices: %1. Done: %2. Failed: %3. Already holding the list: %4.</source>
            <translation>设备：%1 台。完成：%2 台。失败：%3 台。已有此列表：%4 台。</translation>
        </message>
        <message>
            <source>What the chosen list holds, or what to change in a refused list</source>
            <translation>所选列表的内容，或被拒绝的列表中需要修改的地方</translation>
        </message>
        <message>
            <source>Refusal</source>
            <translation>拒绝原因</translation>
        </message>
        <message>
            <source>Why the list is refused, as its check tells it</source>
            <translation>列表检查给出的拒绝原因</translation>
        </message>
        <message>
            <source>%1 plugged in again (%2).</source>
            <translation>%1 已重新插入（%2）。</translation>
        </message>
        <message>
            <source>, </source>
            <translation>，</translation>
        </message>
        <message>
            <source>Stop the jobs on %1? A job has begun to erase or write its device: stopped now, that device holds no complete list until it is loaded again.</source>
            <translation>要停止 %1 上的任务吗？有任务已开始擦除或写入设备：现在停止，该设备在重新加载之前没有完整的列表。</translation>
        </message>
        <message>
            <source>Auto-load ends with them.</source>
            <translation>自动加载也随之结束。</translation>
        </message>
        <message>
            <source>Stopping the jobs on %1: each ends at its next step.</source>
            <translation>正在停止 %1 上的任务：每个任务在下一步结束。</translation>
        </message>
        <message>
            <source>Stopping: Auto-load ends.</source>
            <translation>正在停止：自动加载结束。</translation>
        </message>
        <message>
            <source>Stopping.</source>
            <translation>正在停止。</translation>
        </message>
        <message>
            <source>Details</source>
            <translation>详细信息</translation>
        </message>
        <message>
            <source>Barcode lists and spreadsheets (*.txt *.tsv *.csv *.xlsx *.xls *.ods);;All files (*)</source>
            <translation>条码列表和电子表格 (*.txt *.tsv *.csv *.xlsx *.xls *.ods);;所有文件 (*)</translation>
        </message>
        <message>
            <source>&amp;Details</source>
            <translation>详细信息(&amp;D)</translation>
        </message>
        <message>
            <source>Shows the refusal as the list's check tells it</source>
            <translation>显示列表检查给出的拒绝原因</translation>
        </message>
        <message>
            <source>%1 cannot be opened: %2. Another program may hold it, or this user may not open it: install the access rule as the administrator's guide tells, then plug it in again.</source>
            <translation>无法打开 %1：%2。可能有其他程序正在占用它，或者当前用户没有权限：请按照管理员指南安装访问规则，然后重新插上。</translation>
        </message>
        <message>
            <source>%1 Stopped: %2.</source>
            <translation>%1已停止：%2 台。</translation>
        </message>
    </context>
</TS>
