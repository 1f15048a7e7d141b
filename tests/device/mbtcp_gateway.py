#!/usr/bin/python3
"""A Modbus TCP gateway made of pymodbus parts, for the link's tests.

pymodbus's TCP server on 127.0.0.1 (a free port) passes each request on to the
unit of the same id over the serial line given as the argument, 9600 8N1,
through pyserial (pymodbus 3.0's own serial client gives up before a reply
has arrived on a pseudo-terminal). A unit that does not answer gets the gateway's
exception 0x0B, as a real gateway answers. Prints mbtcp://127.0.0.1:PORT,
then runs until stdin is closed.
"""
import asyncio
import logging
import os
import struct
import sys

import serial

from pymodbus.datastore import ModbusServerContext
from pymodbus.exceptions import NoSuchSlaveException
from pymodbus.interfaces import IModbusSlaveContext
from pymodbus.server import StartAsyncTcpServer


def crc16(frame):
    crc = 0xFFFF
    for byte in frame:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


class Line:
    """The RTU master on the serial line, one transaction at a time."""

    def __init__(self, path):
        self.port = serial.Serial(path, 9600, bytesize=8, parity="N", stopbits=1, timeout=0.05)

    def transact(self, unit, pdu):
        """The reply's PDU, or None when the unit did not answer soundly."""
        frame = bytes([unit]) + pdu
        self.port.reset_input_buffer()
        self.port.write(frame + crc16(frame))
        head = self.port.read(3)
        if len(head) < 3:
            return None
        rest = 2 if head[1] & 0x80 else (head[2] + 2 if head[1] in (3, 4) else 5)
        reply = head + self.port.read(rest)
        if reply[0] != unit or crc16(reply[:-2]) != reply[-2:]:
            return None
        return reply[1:-2]


class Forward(IModbusSlaveContext):
    """The unit behind the gateway: every read and write goes down the line."""

    def __init__(self, line, unit):
        self.line = line
        self.unit = unit
        self.values = None

    def validate(self, fc_as_hex, address, count=1):
        if fc_as_hex not in (3, 4):
            return True
        pdu = self.line.transact(self.unit, struct.pack(">BHH", fc_as_hex, address, count))
        if pdu is None:
            raise NoSuchSlaveException()  # answered with the gateway's 0x0B
        if pdu[0] & 0x80:
            return False
        self.values = list(struct.unpack(f">{pdu[1] // 2}H", pdu[2:]))
        return True

    def getValues(self, fc_as_hex, address, count=1):
        return self.values

    def setValues(self, fc_as_hex, address, values):
        data = struct.pack(f">BHHB{len(values)}H", 16, address, len(values), 2 * len(values),
                           *values)
        if self.line.transact(self.unit, data) is None:
            raise NoSuchSlaveException()

    def reset(self):
        pass


class Units(ModbusServerContext):
    def __init__(self, line):
        super().__init__(slaves={}, single=True)
        self.line = line

    def __contains__(self, unit):
        return True

    def __getitem__(self, unit):
        return Forward(self.line, unit)


async def main():
    logging.disable(logging.CRITICAL)
    line = Line(sys.argv[1])
    server = await StartAsyncTcpServer(context=Units(line), address=("127.0.0.1", 0),
                                       defer_start=True)
    serving = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]

    loop = asyncio.get_running_loop()
    done = loop.create_future()

    def on_stdin():
        if not os.read(sys.stdin.fileno(), 256) and not done.done():
            done.set_result(None)

    loop.add_reader(sys.stdin.fileno(), on_stdin)
    print(f"mbtcp://127.0.0.1:{port}", flush=True)
    await done
    await server.shutdown()
    serving.cancel()
    line.port.close()


if __name__ == "__main__":
    asyncio.run(main())
