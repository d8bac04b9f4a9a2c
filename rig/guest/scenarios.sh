# The rig's scenarios, sourced by /init. Each builds the gadget as the scenario needs, starts
# the device side, runs the real quorvane-cli against it through usbhid and hidraw, and checks
# the exit status, the texts and what the device's flash holds.

G=/sys/kernel/config/usb_gadget/g1
FLASH=/tmp/flash.bin
FLASH2=/tmp/flash2.bin
OUT=/tmp/cli.out
DEVLOG=/tmp/device.log
DEVLOG2=/tmp/device2.log
DEV=
DEV2=
WHY=
VERBOSE=$(arg rig.verbose)
# How the scenarios reach the CLI and the device; windows.sh sets them for the Windows build.
RIG_CLI=quorvane-cli   # the program the scenarios test
CLI_LIMIT=120          # seconds one call of it may take
CRLF=                  # set where its lines end in CR LF
DEFAULT_SHAPE=         # the descriptor's layout where a scenario names none
LIST=/barcodes.txt
DEVICE_PATH_RE='/dev/hidraw[0-9]+'
PORT_RE='USB port [0-9]+-[0-9.]+'

fail() { WHY="$WHY; $*"; }

# gadget_make NAME UDC PRODUCT_ID SERIAL ANSWER_ID LENGTH SHAPE: a gadget of vendor 0581 (a
# keyboard collection before the vendor collection; SHAPE "mouse" puts a mouse there instead,
# "mouse-keyboard" leaves only the two), bound to the controller UDC; returns once it has its
# hidraw node. SERIAL "-" tells none.
gadget_make() {
  local g=/sys/kernel/config/usb_gadget/$1 controller=${2#dummy_udc.}
  mkdir -p $g/strings/0x409 $g/functions/hid.usb0 $g/configs/c.1
  echo 0x0581 > $g/idVendor
  echo "$3" > $g/idProduct
  echo 0x0200 > $g/bcdUSB
  [ "$4" = - ] || echo "$4" > $g/strings/0x409/serialnumber
  echo Rig > $g/strings/0x409/manufacturer
  echo "Rig barcode device" > $g/strings/0x409/product
  echo 0 > $g/functions/hid.usb0/protocol
  echo 0 > $g/functions/hid.usb0/subclass
  echo "$6" > $g/functions/hid.usb0/report_length
  quorvane-rig-device descriptor "$5" "$6" $7 > $g/functions/hid.usb0/report_desc
  echo 100 > $g/configs/c.1/MaxPower
  ln -s $g/functions/hid.usb0 $g/configs/c.1/
  echo "$2" > $g/UDC
  # Its own node, on its own controller: nodes of gadgets just taken down may linger a while.
  i=0
  node=
  while { [ -z "$node" ] || [ ! -e "$node" ]; } && [ $i -lt 500 ]; do
    sleep 0.02
    i=$((i + 1))
    node=$(hidraw_on $controller | head -1)
  done
  [ -n "$node" ] && [ -e "$node" ] || fail "no hidraw node for $1"
}

# gadget_up PRODUCT_ID [ANSWER_ID] [LENGTH] [SHAPE]: the one gadget g1 on the first controller.
gadget_up() {
  gadget_down
  gadget_make g1 dummy_udc.0 "$1" "$([ -n "$NO_SERIAL" ] && echo - || echo RIG0001)" \
    "${2:-0xBA}" "${3:-64}" "${4:-$DEFAULT_SHAPE}"
}

gadget_down() {
  local g
  for g in /sys/kernel/config/usb_gadget/*; do
    [ -d "$g" ] || continue
    echo "" > $g/UDC 2>/dev/null
    rm -f $g/configs/c.1/hid.usb0
    rmdir $g/configs/c.1 $g/functions/hid.usb0 $g/strings/0x409 $g 2>/dev/null
  done
  i=0
  while ls /dev/hidraw* >/dev/null 2>&1 && [ $i -lt 250 ]; do sleep 0.02; i=$((i + 1)); done
}

# The hidraw node of the gadget on controller N, and the hidg node of gadget NAME.
hidraw_on() {
  for n in /sys/class/hidraw/hidraw*; do
    readlink -f "$n" | grep -q "dummy_hcd.$1/" && echo "/dev/${n##*/}"
  done
}
hidg_of() { echo "/dev/hidg$(cut -d: -f2 /sys/kernel/config/usb_gadget/$1/functions/hid.usb0/dev)"; }

# device_start MODE [OPTIONS]: the device side, answering with the firmware model.
device_start() {
  mode=$1
  shift
  quorvane-rig-device run "$mode" $FLASH "$@" 2> $DEVLOG &
  DEV=$!
}

# device_start_second MODE [OPTIONS]: the side of gadget g2 on the second controller.
device_start_second() {
  mode=$1
  shift
  quorvane-rig-device run "$mode" $FLASH2 --gadget g2 --udc dummy_udc.1 --hidg "$(hidg_of g2)" \
    "$@" 2> $DEVLOG2 &
  DEV2=$!
}

# station_device N MODE [OPTIONS]: gadget gN on controller N-1 with its device side, its flash
# in /tmp/flashN.bin and its log in /tmp/deviceN.log; PRODUCT_ID from MODE.
STATION_DEVS=
station_device() {
  local n=$1 mode=$2 product=0x020c
  shift 2
  [ "$mode" = loader ] && product=0x0110
  gadget_make g$n dummy_udc.$((n - 1)) $product RIG0001 0xBA 64 "$DEFAULT_SHAPE"
  quorvane-rig-device run "$mode" /tmp/flash$n.bin --gadget g$n --udc dummy_udc.$((n - 1)) \
    --hidg "$(hidg_of g$n)" "$@" 2> /tmp/device$n.log &
  STATION_DEVS="$STATION_DEVS $!"
}

expect_station_flash() {  # N HOLDS: whether /tmp/flashN.bin holds the example (yes or no)
  if timeout 60 quorvane-cli inspect --flash /tmp/flash$1.bin --lookup 4010433218190 \
      > /tmp/inspect.out 2>&1 && grep -q "Barcodes: 36" /tmp/inspect.out; then
    [ "$2" = yes ] || fail "device $1 holds the list"
  else
    [ "$2" = no ] || fail "device $1 does not hold the list"
  fi
}

device_stop() {
  for pid in $STATION_DEVS; do
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
  done
  STATION_DEVS=
  if [ -n "$DEV2" ]; then
    kill -TERM $DEV2 2>/dev/null
    wait $DEV2 2>/dev/null
    DEV2=
  fi
  [ -n "$DEV" ] || return 0
  kill -TERM $DEV 2>/dev/null
  wait $DEV 2>/dev/null
  DEV=
}

# cli ARGS: the program under test, in a time limit.
cli() {
  timeout -s KILL $CLI_LIMIT $RIG_CLI "$@" > $OUT 2>&1
  RC=$?
  [ -z "$CRLF" ] || sed -i 's/\r$//' $OUT
}

expect_rc() { [ "$RC" = "$1" ] || fail "exit status $RC, expected $1"; }
expect_text() { grep -qF -- "$1" $OUT || fail "no '$1'"; }
expect_no_text() { ! grep -qF -- "$1" $OUT || fail "unexpected '$1'"; }
expect_one_of() {
  for t in "$@"; do grep -qF -- "$t" $OUT && return 0; done
  fail "none of: $*"
}
# The host sent every report as it must: ID 0xBA, the collection's length, zeros past byte 63.
expect_clean_wire() {
  grep -q "wrong-id 0 wrong-length 0 nonzero-tail 0" $DEVLOG || fail "wire: $(tail -1 $DEVLOG)"
}
expect_flash_holds_example() {
  timeout 60 quorvane-cli inspect --flash $FLASH --lookup 4010433218190 > /tmp/inspect.out 2>&1 ||
    fail "inspect --flash: $(head -3 /tmp/inspect.out | tr '\n' ' ')"
  grep -q "Barcodes: 36" /tmp/inspect.out || fail "flash does not hold the example list"
}
expect_flash_erased() {
  timeout 60 quorvane-cli inspect --flash $FLASH > /tmp/inspect.out 2>&1
  grep -q "erased" /tmp/inspect.out || fail "flash not erased: $(tail -1 /tmp/inspect.out)"
}

# --- the scenarios ---------------------------------------------------------------------------

devices_in() {  # PRODUCT_ID MODE
  gadget_up "$1"
  cli devices
  expect_rc 0
  [ "$(grep -c . $OUT)" = 1 ] || fail "expected one line, got $(grep -c . $OUT)"
  case $2 in
    application) words="in use, ready to be loaded" ;;
    loader) words="in its loading mode: press its button twice to use it, or load it" ;;
    direct) words="ready to be loaded as it is (direct mode)" ;;
  esac
  grep -qF ": $words  (" $OUT && grep -qE "\($DEVICE_PATH_RE, product $1, serial RIG0001, $PORT_RE\)\$" $OUT ||
    fail "no 'NAME: $words  (PATH, product $1, serial RIG0001, USB port B-P)' line: $(cat $OUT)"
}
scenario_devices_application() { devices_in 0x020c application; }
scenario_devices_loader() { devices_in 0x0110 loader; }
scenario_devices_direct() { devices_in 0x0115 direct; }

load_green() {  # PRODUCT_ID MODE [DEVICE OPTIONS]; the example list ends green
  product=$1
  mode=$2
  shift 2
  rm -f $FLASH
  gadget_up "$product" "$ANSWER_ID" "$LENGTH" "$SHAPE"
  device_start "$mode" "$@"
  cli load $LIST
  device_stop
  expect_rc 0
  expect_text "] Start loading!"
  expect_text "] Loading completed"
  expect_text "] Complete!!"
  expect_text "Lamp: green (done)"
  expect_clean_wire
  expect_flash_holds_example
}
scenario_load_application() {
  load_green 0x020c application
  expect_text "loading mode"
  grep -q "restarted as loader" $DEVLOG || fail "the device did not restart into its loader"
}
scenario_load_loader() { load_green 0x0110 loader; expect_text "loading mode"; }
scenario_load_direct() { load_green 0x0115 direct; expect_no_text "loading mode"; }
scenario_restart_without_reply() {
  load_green 0x020c application --silent-restart
  expect_no_text "[message]"
}
scenario_keyboard_reports() { load_green 0x020c application --keyboard; }

scenario_erase() {
  load_green 0x0110 loader
  device_start loader
  cli erase --yes
  device_stop
  expect_rc 0
  expect_text "] Delete completed!!"
  expect_flash_erased
}

scenario_verify_and_read() {
  load_green 0x0110 loader
  device_start loader
  cli verify $LIST
  expect_rc 0
  expect_text "] The device holds this list: 36 barcodes, 4237 bytes"
  cli read -o /tmp/dump.bin
  device_stop
  expect_rc 0
  expect_text "Barcodes: 36"
  cmp -s /tmp/dump.bin $FLASH || fail "the dump differs from the device's flash"
}

# A daily update: the example with one price changed, loaded with --skip-same onto a device
# holding the example. Only the sector that holds the price is written; then the device holds
# the new price.
scenario_update_sectors() {
  load_green 0x0110 loader
  sed 's/\t1\.20\t/\t1.25\t/' $LIST > /tmp/update.txt
  cmp -s $LIST /tmp/update.txt && fail "the price was not changed in the list"
  device_start loader
  cli load --skip-same /tmp/update.txt
  device_stop
  expect_rc 0
  expect_text "] 1 of 2 sectors differed: written and read back."
  expect_text "Lamp: green (done)"
  expect_clean_wire
  timeout 60 quorvane-cli inspect --flash $FLASH --lookup 4010433218190 > /tmp/inspect.out 2>&1
  grep -q "Price:1.25" /tmp/inspect.out || fail "the device does not hold the new price"
}

# The device named by its node, without a serial number: after its restart into the loader it
# is found again by the USB port sysfs tells.
scenario_followed_by_port() {
  NO_SERIAL=1
  rm -f $FLASH
  gadget_up 0x020c
  device_start application
  node=$(ls /dev/hidraw* | head -1)
  cli load --device "$node" --record /tmp/record.jsonl $LIST
  device_stop
  NO_SERIAL=
  expect_rc 0
  expect_text "Lamp: green (done)"
  grep -q "restarted as loader" $DEVLOG || fail "the device did not restart into its loader"
  grep -qE '"port":"[0-9]+-[0-9.]+"' /tmp/record.jsonl || fail "record: $(cat /tmp/record.jsonl)"
  grep -q '"serial":null' /tmp/record.jsonl || fail "record tells a serial number"
  expect_flash_holds_example
}

scenario_other_report_id() {
  ANSWER_ID=0xC1
  load_green 0x0110 loader --answer-id 0xC1
}
scenario_long_reports() {
  LENGTH=129
  load_green 0x0110 loader --length 129
}

# Two devices with one serial number, on two controllers: A in its application, B in its
# loader. The load names A by its node; A is followed across its restart by its USB port, and
# B gets not one frame.
scenario_two_same_serial() {
  rm -f $FLASH $FLASH2
  gadget_up 0x020c
  device_start application
  gadget_make g2 dummy_udc.1 0x0110 RIG0001 0xBA 64
  device_start_second loader
  a=$(hidraw_on 0)
  [ -n "$a" ] || fail "no node for the first gadget"
  cli devices
  [ "$(grep -c 'serial RIG0001' $OUT)" = 2 ] || fail "devices: $(cat $OUT)"
  cli load --device "$a" $LIST
  device_stop
  expect_rc 0
  expect_text "2 barcode devices are present; working on $a (serial RIG0001, USB port 1-1)"
  expect_text "Lamp: green (done)"
  grep -q "restarted as loader" $DEVLOG || fail "A did not restart into its loader"
  grep -q "served 0 " $DEVLOG2 || fail "B was sent frames: $(tail -1 $DEVLOG2)"
  expect_flash_holds_example
}

# Four devices with one serial number on four controllers, all in their application: load
# --all restarts and loads all four at once, each followed by its USB port.
scenario_station_load_all() {
  gadget_down
  for n in 1 2 3 4; do
    rm -f /tmp/flash$n.bin
    station_device $n application
  done
  cli load --all --record /tmp/station.jsonl $LIST
  device_stop
  expect_rc 0
  expect_text "4 devices: 4 done, 0 already held the list, 0 failed"
  for n in 1 2 3 4; do expect_station_flash $n yes; done
  [ "$(grep -c '"outcome":"loaded"' /tmp/station.jsonl)" = 4 ] || fail "record: not 4 loads"
}

# One of four unplugged in the middle of its download ends red in its own words; the other
# three end green.
scenario_station_one_unplugged() {
  gadget_down
  for n in 1 2 3 4; do
    rm -f /tmp/flash$n.bin
    if [ $n = 3 ]; then station_device $n application --unplug-at 40; else station_device $n application; fi
  done
  cli load --all $LIST
  device_stop
  expect_rc 1
  expect_text "4 devices: 3 done, 0 already held the list, 1 failed"
  [ "$(grep -c 'Lamp: green (done)' $OUT)" = 3 ] || fail "not three green"
  [ "$(grep -c 'Lamp: red (failed)' $OUT)" = 1 ] || fail "not one red"
  for n in 1 2 4; do expect_station_flash $n yes; done
  expect_station_flash 3 no
}

# Armed with the list: the device present holds it already and is left as it is; two plugged
# in one after the other are loaded, and the watch ends after those two.
scenario_station_watch() {
  gadget_down
  rm -f /tmp/flash1.bin /tmp/flash2.bin /tmp/flash3.bin
  station_device 1 loader
  cli load $LIST
  device_stop
  gadget_down
  station_device 1 application
  timeout -s KILL 150 $RIG_CLI watch --count 2 --timeout 120 $LIST > $OUT 2>&1 &
  watch=$!
  sleep 6
  station_device 2 application
  sleep 6
  station_device 3 application
  wait $watch
  RC=$?
  device_stop
  expect_rc 0
  expect_text "Disarmed (count): 2 written, 1 already held the list, 0 failed."
  expect_text "The device already holds this list: 36 barcodes"
  for n in 1 2 3; do expect_station_flash $n yes; done
}

# Armed with the list: a device plugged in as its loader, not left there by a job of the run,
# needs the list too and is loaded; the watch ends after it and the one present at the start.
scenario_station_watch_loader() {
  gadget_down
  rm -f /tmp/flash1.bin /tmp/flash2.bin
  station_device 1 application
  timeout -s KILL 150 $RIG_CLI watch --count 2 --timeout 120 $LIST > $OUT 2>&1 &
  watch=$!
  sleep 8
  station_device 2 loader
  wait $watch
  RC=$?
  device_stop
  expect_rc 0
  expect_text "Disarmed (count): 2 written, 0 already held the list, 0 failed."
  for n in 1 2; do expect_station_flash $n yes; done
}

# Two devices with one serial number, both in their application: A takes its text commands but
# never restarts, B restarts. Where no port tells them apart (wine), they restart one at a time:
# A's job waits for its loader in vain and ends red with nothing written; B is loaded once, by
# its own job, and A's job never takes B's loader for its own.
scenario_station_one_stays() {
  gadget_down
  rm -f /tmp/flash1.bin /tmp/flash2.bin
  station_device 1 application --stay
  station_device 2 application
  cli load --all $LIST
  device_stop
  expect_rc 1
  expect_text "2 devices: 1 done, 0 already held the list, 1 failed"
  expect_text "did not come back as its loader within 60 seconds"
  [ "$(grep -c 'Lamp: green (done)' $OUT)" = 1 ] || fail "not one green"
  expect_station_flash 1 no
  expect_station_flash 2 yes
  grep -q " erases 0$" /tmp/device1.log || fail "A was erased: $(tail -1 /tmp/device1.log)"
  grep -q " erases 2$" /tmp/device2.log || fail "B not erased once: $(tail -1 /tmp/device2.log)"
}

# A loader that tells another serial number than its application: the load still ends green.
scenario_loader_other_serial() {
  load_green 0x020c application --loader-serial BOOT0001
  grep -q "restarted as loader" $DEVLOG || fail "the device did not restart into its loader"
}

# A mouse (its pointer nested in it) before the vendor collection, which answers under 0xC1:
# the descriptor names the vendor collection, whatever pair the system lists first.
scenario_mouse_before_vendor() {
  ANSWER_ID=0xC1
  SHAPE=mouse
  load_green 0x0110 loader --answer-id 0xC1
}

# A loader of a mouse and a keyboard only is no barcode device to load.
scenario_mouse_keyboard_loader() {
  gadget_up 0x0110 0xBA 64 mouse-keyboard
  cli devices
  expect_text "no collection with input and output reports"
  cli load $LIST
  expect_rc 3
  expect_text "] Undetected device"
}

load_red() {  # DEVICE OPTIONS; the load ends red, in its own words, and the process ends
  rm -f $FLASH
  gadget_up 0x0110
  device_start loader "$@"
  cli load $LIST
  device_stop
  expect_rc 1
  expect_text "Lamp: red (failed)"
  expect_no_text "] Complete!!"
}
scenario_stops_answering() {
  load_red --noreply-from 40
  expect_text "] SPIW Check failure!"
}
scenario_write_stalls() {
  timeout 60 quorvane-cli build $LIST -o /tmp/image.img > /dev/null 2>&1
  load_red --stall-after 4 --image /tmp/image.img
  expect_text "[message] Out timeout!"
  expect_one_of "] SPI Load failure!" "] WRITE Load failure!"
}
scenario_unplugged() {
  load_red --unplug-at 30
  expect_one_of "Load failure!" "Check failure!"
}

run_scenario() {
  WHY=
  ANSWER_ID=0xBA  # the report ID of the vendor collection's answers, as its descriptor says
  SHAPE=          # what comes before the vendor collection: a keyboard, or "mouse"
  LENGTH=64       # its reports' length each way, the ID byte included
  start=$(cut -d' ' -f1 /proc/uptime)
  if type "scenario_$1" >/dev/null 2>&1; then
    "scenario_$1"
  else
    fail "no such scenario"
  fi
  device_stop
  end=$(cut -d' ' -f1 /proc/uptime)
  took=$(awk "BEGIN { printf \"%.1f\", $end - $start }")
  if [ -n "$WHY" ] || [ "$VERBOSE" = 1 ]; then
    sed "s/^/RIG-OUTPUT $1 | /" $OUT 2>/dev/null | grep -v "Progress:" | tail -25
    sed "s/^/RIG-DEVICE $1 | /" $DEVLOG 2>/dev/null | tail -5
  fi
  if [ -z "$WHY" ]; then
    echo "RIG-RESULT $1 PASS ${took}s"
  else
    echo "RIG-RESULT $1 FAIL ${took}s${WHY}"
  fi
}
