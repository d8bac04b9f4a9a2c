<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DeviceTable</name>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In use (application)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loader (ready to be written)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direct (written as it is)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not answering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %, %2 left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (restarting)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot be opened: %1. Another program may hold it, or this user may not open it: install the access rule as the user guide tells, then plug the device in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last result</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ListHints</name>
    <message>
        <source>The file is a spreadsheet (xlsx or ods), not text: open it and save it as &apos;Text (Tab delimited)&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is a spreadsheet (xls), not text: open it and save it as &apos;Text (Tab delimited)&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file holds NUL bytes: it is likely UTF-16 &apos;Unicode text&apos; without its byte-order mark. Save it as &apos;Text (Tab delimited)&apos; or as &apos;Unicode text&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line 2 has no TAB but commas or semicolons: is this a comma-separated file? Save it as tab-separated text (&apos;Text (Tab delimited)&apos;).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ListSummary</name>
    <message>
        <source>%1 B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n barcode(s), %1, CRC 0x%2</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The list was refused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be read: check the path, or close the program that holds it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file has %1 bytes; at most %2 fit. Remove some barcodes or value columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is empty. Its first line must name the columns, separated by TAB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line 1 names %1 value columns; at most %2 fit. Remove the extra columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1: the barcode &apos;%2&apos; has %3 characters; at most %4 fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1: the barcode &apos;%2&apos; has %3 characters; it must have %4. Untick the 13-digit check for shorter barcodes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list has %1 barcodes; at most %2 fit. Split it into smaller lists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lines %1 and %2 hold the same barcode &apos;%3&apos;. Remove one of them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 holds the character &apos;%2&apos;, which this program cannot store. Replace it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlainWords</name>
    <message>
        <source>The device did not take what was sent to it within 4 seconds. Check the cable, unplug the device, plug it in again and start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No barcode device was found, or the one found did not answer as one. Check that it is plugged in, then start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device was found but could not be opened. Unplug it, plug it in again and start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device stopped taking commands while its memory was being erased. Check the cable and load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not confirm that its memory was erased. Check the cable and load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device stopped taking data while it was being written. Check the cable and load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not confirm the data written to it. Check the cable and load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device stopped answering while what was written was being read back. Check the cable and load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not send back what was written to it. Check the cable and load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device stopped answering at the very end of the load. Load it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the device holds is not what was written to it. Load it again; if this happens again, the device may be faulty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not confirm the end of the load. Load it again; if this happens again, the device may be faulty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list is written. Press the device&apos;s button twice to start using it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is told to restart into its loader, which takes a few seconds.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StationLog</name>
    <message>
        <source>Message: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>The list is refused: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the device&apos;s data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash dumps (*.bin);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Erase the list stored in %1? The device will hold no list until one is loaded again.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is no longer there: nothing was started. Choose the devices again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n device(s): </source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 done, %2 failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 already held the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Holds another list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already held this list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Holds this list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read, but not saved to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read and saved to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was plugged in as its loader: Auto-load leaves it alone. Select it and press Load to write it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is back from its loader. It is loaded again only once it is unplugged and plugged in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-load is on: every barcode device plugged in gets %1 (%2). A device that already holds it is left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-load is off.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A job has begun to erase or write its device. Stopped now, that device holds no complete list until it is loaded again. Stop anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping: each job ends at its next step.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The window closes once the jobs under way have stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lo&amp;ad selected (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Verify selected (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lo&amp;ad all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Verify all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvane Station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D&amp;isarm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-load is on: what it writes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disarm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ends Auto-load; jobs under way stop at their next step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barcode list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;List:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The path of the tab-separated barcode list; the last five lists are offered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chooses the barcode list file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every barcode has &amp;13 digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13-digit check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuses a list whose barcodes do not have exactly 13 characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No list chosen yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List summary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the chosen list holds, or why it is refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What to fix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What to change in a refused list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The barcode devices present; select some to work on them, or none for all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Read to file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Erase...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;kip devices that hold this list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;uto-load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes the list into the selected devices, or into all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reads the selected devices, or all, and tells whether they hold the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read to file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reads the selected device&apos;s data into a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erases the list stored in the selected devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip if same</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leaves a device that already holds this list as it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loads the list into every device as it is plugged in, until disarmed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stops the jobs under way at their next step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;how:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the log of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the log of every device, or of one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save lo&amp;g...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies the log as shown to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves the log as shown into a text file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every step of every job, with its time and device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a barcode list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barcode lists (*.txt *.tsv);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2. Another program may hold it, or this user may not open it: install the access rule as the user guide tells, then plug it in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 plugged in (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 unplugged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log could not be saved to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log saved to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load %1 into %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify %1 against %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
