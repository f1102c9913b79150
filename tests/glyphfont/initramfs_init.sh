#!/bin/busybox sh
# /init of the glyphfont test machine: runs glyphfont on the first virtual console
# (as its controlling terminal) and reports the console's state on the serial line.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
# No kernel messages on the console that is read back.
echo 1 > /proc/sys/kernel/printk
serial=/dev/ttyS0
echo "BOOTED" > $serial
setsid -c /bin/glyphfont </dev/tty1 >/dev/tty1 2>/tmp/glyphfont.err
echo "STATUS $?" > $serial
while read -r line; do echo "STDERR $line"; done < /tmp/glyphfont.err > $serial
/bin/console_font_check /dev/tty1 /dev/vcsa1 > $serial 2>&1
# For the screenshot: a diagram on the console, held until the monitor's screendump.
if [ -n "$HOLD_FOR_SCREENDUMP" ]; then
    cat /demo.txt > /dev/tty1
    echo "READY" > $serial
    sleep 30
fi
poweroff -f
