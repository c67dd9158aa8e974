// The designer's own 3D view of a saved home, drawn offscreen from the
// home's camera (the observer when the home was saved looking through its
// eyes, as MakeHome saves them: the virtual visitor's view, which draws
// the rooms' ceilings) and written as a PNG.
import com.eteks.sweethome3d.io.HomeFileRecorder;
import com.eteks.sweethome3d.model.Home;
import com.eteks.sweethome3d.swing.HomeComponent3D;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

public class ShowHome {
    public static void main(String[] args) throws Exception {
        Home home = new HomeFileRecorder().readHome(args[0]);
        int width = Integer.parseInt(args[2]), height = Integer.parseInt(args[3]);
        HomeComponent3D view = new HomeComponent3D(home);
        BufferedImage image = view.getOffScreenImage(width, height);
        ImageIO.write(image, "png", new File(args[1]));
        System.exit(0);
    }
}
