import unittest

from vemoragen.naming import module_name, snake, upper_snake


class NamingTest(unittest.TestCase):

    def test_worked_examples(self):
        cases = {
            "Load": "load", "CanLoad": "can_load", "ResizeWidthProportionally": "resize_width_proportionally",
            "BitsPerPixel": "bits_per_pixel", "ChannelID": "channel_id", "GPSVersionID": "gps_version_id",
            "ISOSpeedLatitudeYYY": "iso_speed_latitude_yyy", "OECF": "oecf", "GUID": "guid", "SizeF": "size_f",
            "ToArgb32": "to_argb32", "Process64": "process64", "Matrix00": "matrix00", "M11": "m11",
            "DropTimecode2997": "drop_timecode2997", "ImageBase64": "image_base64",
            "GetArgb32Color": "get_argb_32_color", "Create4BitGrayscale": "create_4_bit_grayscale",
            "Rgb16Bpp555": "rgb_16_bpp_555", "FocalLengthIn35MmFilm": "focal_length_in_35_mm_film",
            "GenerateLfx2ResourceNodes": "generate_lfx_2_resource_nodes", "FaxT4Options": "fax_t4_options",
            "Audio16Channel": "audio_16_channel", "Audio51": "audio51", "BufferSizeHint": "buffer_size_hint",
            "Timecode23976": "timecode23976", "GPSDOP": "gpsdop", "filePath": "file_path",
        }
        for dotnet, python in cases.items():
            self.assertEqual(snake(dotnet), python, dotnet)

    def test_upper_snake(self):
        self.assertEqual(upper_snake("Iso8601Format"), "ISO_8601_FORMAT")
        self.assertEqual(upper_snake("TypeToolKey2"), "TYPE_TOOL_KEY2")
        self.assertEqual(upper_snake("Duration"), "DURATION")

    def test_modules(self):
        self.assertEqual(module_name("Vemora.PSD"), "vemora.psd")
        self.assertEqual(module_name("Vemora.PSD.FileFormats.Psd.Layers.LayerResources.TypeToolInfoStructures"),
                         "vemora.psd.fileformats.psd.layers.layerresources.typetoolinfostructures")


if __name__ == "__main__":
    unittest.main()
